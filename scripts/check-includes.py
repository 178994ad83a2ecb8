#!/usr/bin/env python3
"""Checks the project's layers over the #include lines of its sources.

Each folder may include only from the folders listed for it below, which
puts the folders in one order without cycles; the portable folders include
no header of the system beyond the C++ standard library. Prints every
offending include as FILE:LINE and exits 1 when there is one.

Usage: check-includes.py [ROOT]   (ROOT: the source tree, default: here)
"""
import os
import re
import sys

# Folder -> the folders its code may include from (its own is implied).
LAYERS = {
    "base": [],
    "platform": ["base"],
    "renderer": ["base", "platform"],
    "toolkit": ["base", "platform"],
    "backends/posix": ["base", "platform"],
    "backends/pe": ["base", "platform"],
    "backends/jpeg": ["base", "platform"],
    "backends/ttf": ["base", "platform"],
    "backends/x11": ["base", "platform"],
    "backends/dbus": ["base", "platform"],
    "backends/sway": ["base", "platform"],
    "backends/sdl": ["base", "platform", "renderer"],
    "backends/win32": ["base", "platform", "renderer"],
    "messages": ["base", "platform"],
    "course": ["base", "platform"],
    "session": ["base", "platform", "renderer", "course"],
    "display": ["base", "platform", "renderer", "course", "session"],
    "windows": ["base", "platform", "renderer", "toolkit", "messages", "course", "session",
                "display"],
    "app": ["base", "platform", "renderer", "toolkit", "backends/posix", "backends/pe",
            "backends/jpeg", "backends/ttf", "backends/x11", "backends/dbus", "backends/sway",
            "backends/sdl", "messages", "course", "session", "display", "windows"],
    "app/win32": ["base", "platform", "renderer", "toolkit", "backends/pe", "backends/win32",
                  "messages", "course", "session", "display", "windows", "app"],
    "tools/png": ["base", "platform", "backends/win32"],
    "tools/course": ["base", "platform", "renderer", "course", "session", "display",
                     "backends/ttf", "backends/win32", "tools/png"],
    "tools/screenshot": ["base", "platform", "tools/png"],
    "tools/display_check": ["base", "platform", "renderer", "toolkit", "messages", "course",
                            "session", "display", "windows", "app", "backends/sdl",
                            "backends/win32"],
}

# Portable code: the C++ standard library is the only system it names.
PORTABLE = {"base", "platform", "renderer", "toolkit", "messages", "course", "session",
            "display", "windows"}

STANDARD_HEADERS = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
cwctype deque exception execution expected filesystem format forward_list fstream functional
future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale
map memory memory_resource mutex new numbers numeric optional ostream queue random ranges
ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
version
""".split())

# Where the Windows API's headers may be included: .cpp files of the Windows
# backend and of the Windows wiring only. Their macros rename functions of
# ours (DeleteFile becomes DeleteFileA), so no header may pass them on.
WINDOWS_API_FOLDERS = {"backends/win32", "app/win32"}
WINDOWS_API_HEADERS = set("""
windows.h winbase.h windef.h winuser.h wingdi.h winnls.h winerror.h winternl.h winreg.h
mmsystem.h timeapi.h shlobj.h shlobj_core.h shellapi.h knownfolders.h objbase.h combaseapi.h
commdlg.h wincodec.h dwmapi.h powrprof.h processthreadsapi.h synchapi.h fileapi.h handleapi.h
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def folder_of(path):
    """The layer folder a repository path belongs to, or None."""
    parts = path.split("/")
    for depth in (2, 1):
        key = "/".join(parts[:depth])
        if len(parts) > depth and key in LAYERS:
            return key
    return None


def table_cycle():
    """A cycle in LAYERS itself, as a list of folders, or None."""
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for dep in LAYERS.get(node, []):
            if state.get(dep) == "open":
                return trail[trail.index(dep):] + [dep] if dep in trail else [node, dep]
            if dep not in state:
                found = visit(dep, trail + [dep])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in LAYERS:
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    problems = []
    cycle = table_cycle()
    if cycle:
        problems.append("the layer table has a cycle: " + " -> ".join(cycle))
    for top in sorted({f.split("/")[0] for f in LAYERS}):
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root)
                folder = folder_of(rel)
                if folder is None:
                    continue
                with open(full, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        kind, target = match.groups()
                        where = f"{rel}:{number}"
                        if kind == "<" and target.lower() in WINDOWS_API_HEADERS:
                            if folder not in WINDOWS_API_FOLDERS or not name.endswith(".cpp"):
                                problems.append(f"{where}: <{target}> belongs in a .cpp file "
                                                f"of backends/win32/ or app/win32/")
                            continue
                        if kind == "<":
                            if folder in PORTABLE and target not in STANDARD_HEADERS:
                                problems.append(f"{where}: portable code includes the "
                                                f"system header <{target}>")
                            continue
                        target_folder = folder_of(target)
                        if target_folder is None:
                            problems.append(f"{where}: \"{target}\" is in no known layer")
                        elif target_folder != folder and target_folder not in LAYERS[folder]:
                            problems.append(f"{where}: {folder}/ may not include "
                                            f"\"{target}\" ({target_folder}/ is not below it)")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
