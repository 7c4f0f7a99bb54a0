#!/usr/bin/env python3
"""The sound outputs as the programs meet them: an output that cannot be had (a mistyped name, a
WAV file in a folder that is not there, a device the jukebox cannot be given) is refused by name
and the program exits 1; sound written to a full disk ends the play with the file and the reason,
exit 1, and the file's header claims no more than the file holds; a named pipe given as the file
to play is refused at once, with or without a writer.

usage: program_outputs.py WORK ruvex=PATH mvhost=PATH embed-play=PATH sorvex=PATH briskodec=PATH
       plimsa-decode=PATH plimsa=PLUGIN brisko=PLUGIN briskoplugin=PLUGIN
"""
import os
import shutil
import struct
import subprocess
import sys
import threading
import time

WORK = sys.argv[1]
TOOLS = dict(arg.split("=", 1) for arg in sys.argv[2:])
INSIDE = os.environ.get("PROGRAM_OUTPUTS_INSIDE") == "1"
failures = []
passed = 0
# Far above what a refusal takes on a loaded machine; a program that hangs never gets there.
HANG = 20


def check(name, ok, detail=""):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(f"{name}: {detail}")


def run(args, sink=None, timeout=60):
    """Exit status (None when it was ended for hanging), output, seconds taken."""
    env = {k: v for k, v in os.environ.items() if k not in ("ZEPHRA_AUDIO_SINK", "PROGRAM_OUTPUTS_INSIDE")}
    env["ZEPHRA_MEDIA_SETTINGS"] = os.path.join(WORK, "no-settings.conf")
    if sink is not None:
        env["ZEPHRA_AUDIO_SINK"] = sink
    start = time.monotonic()
    try:
        result = subprocess.run(args, capture_output=True, text=True, env=env, cwd=WORK, timeout=timeout,
                                stdin=subprocess.DEVNULL)
        return result.returncode, result.stdout + result.stderr, time.monotonic() - start
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"").decode(errors="replace") + (e.stderr or b"").decode(errors="replace")
        return None, out, time.monotonic() - start


def players(wav, mp3):
    """Each player with the file it plays: the sound-file plug-in's and the MPEG plug-ins'."""
    return [
        ("ruvex", [TOOLS["ruvex"], wav]),
        ("mvhost", [TOOLS["mvhost"], TOOLS["brisko"], mp3]),
        ("embed-play", [TOOLS["embed-play"], "-q", TOOLS["briskoplugin"], mp3]),
    ]


def make_sources():
    wav = os.path.join(WORK, "b.wav")
    mp3 = os.path.join(WORK, "b.mp3")
    # 1.25 s of 22050 Hz stereo: 110,250 sample bytes, more than a 64 KiB disk holds.
    subprocess.run(["sox", "-R", "-n", "-r", "22050", "-c", "2", "-b", "16", wav, "synth", "1.25", "sine",
                    "300-3000", "vol", "0.7"], check=True)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", wav, "-c:a", "libmp3lame", "-b:a", "128k",
                    "-ar", "44100", mp3], check=True)
    return wav, mp3


def wav_fields(path):
    """(RIFF size, data size, file size) of a WAV file the output wrote."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 44:
        return None
    return struct.unpack("<I", data[4:8])[0], struct.unpack("<I", data[40:44])[0], len(data)


def check_refused_outputs(wav, mp3):
    for sink, said in (("wavout.wav", "unknown output 'wavout.wav'"), ("wave:x.wav", "unknown output 'wave:x.wav'"),
                       ("wav:" + os.path.join(WORK, "missing", "out.wav"),
                        "cannot write '" + os.path.join(WORK, "missing", "out.wav") + "': No such file or directory")):
        for name, args in players(wav, mp3):
            status, out, _ = run(args, sink)
            check(f"{name} with {sink}", status == 1 and "ZEPHRA_AUDIO_SINK: " + said in out, f"exit {status}: {out}")
        check(f"nothing written for {sink}", not os.path.exists(os.path.join(WORK, "wavout.wav")) and
              not os.path.exists(os.path.join(WORK, "x.wav")))
    # The jukebox refuses before it opens a window (none is needed to be told so).
    for sink, said in (("wave:/x.wav", "ZEPHRA_AUDIO_SINK: unknown output 'wave:/x.wav'"),
                       ("alsa:ANY", "ZEPHRA_AUDIO_SINK: 'alsa:ANY' names an ALSA device")):
        status, out, _ = run([TOOLS["sorvex"]], sink)
        check(f"sorvex with {sink}", status == 1 and said in out, f"exit {status}: {out}")


def check_full_disk(wav, mp3, folder, how):
    """Sound written into `folder`, whose disk fills (or into /dev/full)."""
    for name, args in players(wav, mp3):
        out_path = "/dev/full" if folder is None else os.path.join(folder, name + ".wav")
        status, out, _ = run(args, "wav:" + out_path)
        said = f"ZEPHRA_AUDIO_SINK: cannot write '{out_path}': No space left on device"
        check(f"{name} {how}", status == 1 and said in out, f"exit {status}: {out}")
        if folder is not None:
            fields = wav_fields(out_path)
            check(f"{name} {how}: header", fields is not None and fields[1] == fields[2] - 44 and
                  fields[0] == fields[2] - 8, f"{fields}")
            os.remove(out_path)
    for name, args in (("briskodec", [TOOLS["briskodec"], "-q", "-o", "{out}", mp3]),
                       ("plimsa-decode", [TOOLS["plimsa-decode"], wav, "{out}"])):
        out_path = "/dev/full" if folder is None else os.path.join(folder, name + ".raw")
        status, out, _ = run([a.replace("{out}", out_path) for a in args], "null:fast")
        said = f"{name}: " + ("cannot write " if name == "briskodec" else "") + \
            (f"'{out_path}'" if name == "briskodec" else out_path) + ": No space left on device"
        check(f"{name} {how}", status == 1 and said in out, f"exit {status}: {out}")
        if folder is not None and os.path.exists(out_path):
            os.remove(out_path)


def check_missing_input():
    """A file to decode that is not there is named with the reason."""
    missing = os.path.join(WORK, "missing.mp3")
    status, out, _ = run([TOOLS["briskodec"], "-q", "-o", os.path.join(WORK, "missing.raw"), missing])
    check("briskodec of a missing file", status == 1 and
          f"briskodec: cannot open '{missing}': No such file or directory" in out, f"exit {status}: {out}")


def fill_disk_test(wav, mp3):
    """Runs inside a mount namespace of its own, where a 64 KiB disk can be had."""
    folder = os.path.join(WORK, "small-disk")
    os.makedirs(folder, exist_ok=True)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", folder]).returncode != 0:
        print("no 64 KiB disk could be mounted here: only /dev/full is used")
        return
    try:
        check_full_disk(wav, mp3, folder, "on a 64 KiB disk")
    finally:
        subprocess.run(["umount", folder])


def check_named_pipes(wav, mp3):
    for writer in (False, True):
        for name, args in players(wav, mp3):
            fifo = os.path.join(WORK, f"pipe-{name}" + (".wav" if name == "ruvex" and writer else ""))
            if os.path.exists(fifo):
                os.remove(fifo)
            os.mkfifo(fifo)
            stop = threading.Event()

            def write():
                # Opens as soon as a reader has it open, and writes until the reader has gone.
                source = wav if name == "ruvex" else mp3
                data = open(source, "rb").read()
                while not stop.is_set():
                    try:
                        fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
                    except OSError:
                        time.sleep(0.01)
                        continue
                    try:
                        os.set_blocking(fd, True)
                        os.write(fd, data)
                    except OSError:
                        pass
                    finally:
                        os.close(fd)

            thread = threading.Thread(target=write, daemon=True) if writer else None
            if thread:
                thread.start()
            played = [a if a not in (wav, mp3) else fifo for a in args]
            status, out, seconds = run(played, "null:fast", timeout=HANG)
            stop.set()
            if thread:
                thread.join(5)
            how = f"{name} on a named pipe" + (" with a writer" if writer else "")
            said = {"ruvex": f"ruvex: cannot open {fifo}: not a regular file",
                    "mvhost": f"mvhost: file://{fifo}: not a regular file",
                    "embed-play": f"{fifo}: not a regular file"}[name]
            check(how, status not in (None, 0) and seconds < HANG / 2 and said in out,
                  f"exit {status} after {seconds:.1f} s: {out}")


def main():
    if os.path.exists(WORK) and not INSIDE:
        shutil.rmtree(WORK)
    os.makedirs(WORK, exist_ok=True)
    if INSIDE:
        wav, mp3 = os.path.join(WORK, "b.wav"), os.path.join(WORK, "b.mp3")
        fill_disk_test(wav, mp3)
    else:
        wav, mp3 = make_sources()
        check_refused_outputs(wav, mp3)
        check_full_disk(wav, mp3, None, "into /dev/full")
        check_named_pipes(wav, mp3)
        check_missing_input()
        # The small disk is mounted in a user and mount namespace of the test's own.
        env = dict(os.environ, PROGRAM_OUTPUTS_INSIDE="1")
        inside = subprocess.run(["unshare", "-rm", sys.executable, *sys.argv], env=env, capture_output=True,
                                text=True, timeout=600)
        print(inside.stdout, end="")
        if " passed, " not in inside.stdout:
            print("no mount namespace of the test's own could be had: only /dev/full is used;", inside.stderr)
        else:
            check("on a 64 KiB disk", inside.returncode == 0, inside.stderr)
    for failure in failures:
        print("FAILED:", failure)
    print(f"{passed} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)


main()
