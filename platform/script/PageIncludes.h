#pragma once
// The include directives of .asp pages, as both servers' page engines take them: a line holding
// "#include" (any case) and a quoted name is cut out of the text (in a page, with the "<!--" and
// "-->" around it on that line), and the file it names is added
// to the engine first, the files it includes before it. A name holding "..\Scripts" (or
// "../Scripts") names a file of the scripts folder, any other one a file of the pages' folder.
// An included page file is code: its "<%" and "%>" are dropped, "<!--" starts a comment, and its
// Response.Write writes to the engine's `fsg`. A file already being loaded around it is skipped
// (a cycle is cut, and said); a missing one is skipped. A line that names no file stays, and the
// scan goes on after it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace script {

class PageIncludes {
public:
    virtual ~PageIncludes() = default;

    // The page's text with its include directives cut out, the files they name added first.
    std::string TakeFromPage(const std::string& text);
    // Adds an include file of the pages' folder, or of the scripts folder, each file it includes first.
    void AddPageFile(const std::string& name);
    void AddScriptFile(const std::string& name);

protected:
    struct Found {
        std::string path;                // as the reader opens it
        std::filesystem::path identity;  // the same file whatever the name it was reached by
    };
    // The file a directive names, in the scripts folder or the pages' folder; none when it is
    // missing or refused (the finder says why when it should).
    virtual std::optional<Found> Find(const std::string& name, bool scripts) = 0;
    virtual std::string Read(const Found& file) = 0;
    // Told of a file skipped because it is being loaded already.
    virtual void Cycle(const std::string& name) = 0;
    // Runs the adding of one file: a failure is said and the page goes on.
    virtual void Trapped(bool scripts, const std::function<void()>& step) = 0;
    virtual void AddCode(const std::string& code) = 0;

private:
    enum class Includer { PageFile, ScriptFile, Page };
    using Chain = std::vector<std::filesystem::path>;

    std::string Take(std::string text, Includer includer, Chain& chain);
    void PageFile(const std::string& name, Chain& chain);
    void ScriptFile(const std::string& name, Chain& chain);
    std::optional<std::string> ReadOnce(const std::string& name, bool scripts, const Chain& chain,
                                        std::filesystem::path& identity);
};

}  // namespace script
