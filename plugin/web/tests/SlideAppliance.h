#pragma once
// For the slideshow's tests: the kitchen on 127.0.0.2 as the first appliance, showing slide
// group 1.

#include <memory>

#include "core/PluginState.h"
#include "core/Zephra.h"

namespace zephra::testing {

inline std::shared_ptr<Zephra> AddSlideKitchen(PluginState& state) {
    std::shared_ptr<Zephra> kitchen = Zephra::Create(state);
    kitchen->LetEnableSlideshow(1);
    kitchen->LetSlideGroup(1);
    state.appliances.slots[0].IP = "127.0.0.2";
    state.appliances.slots[0].Name = "kitchen";
    state.appliances.slots[0].ZephraDC = "Z1";
    state.appliances.slots[0].Object = kitchen;
    return kitchen;
}

}  // namespace zephra::testing
