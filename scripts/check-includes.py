#!/usr/bin/env python3
"""Checks the project's layers over the #include lines of its sources and
the links of its CMake targets.

Each folder may include only from the folders listed for it below, which
puts the folders in one order without cycles; the portable folders include
no header of the system beyond the C++ standard library.

The same table binds the links: a target of ours (one that a CMakeLists.txt
or .cmake file of the tree makes with varnel_library, add_library or
add_executable) belongs to the folder of its sources, or else to the folder
of the file that makes it, and may link only targets of its own folder and
of the folders listed for it. The build settings of cmake/ may be linked by
all; targets of no layer (tests/, bench/) by none; the system's and imported
targets are not ours and are not checked. Every branch of every if() is
checked; a link is matched to the targets the same build makes, so that of
a name made once per system (varnel_app) it meets that system's.
The one link against the table is the platform's: a backend folder links
varnel_platform INTERFACE to its own *_core target, the one that defines the
free functions platform/ declares, so that whoever links the platform links
them.

Prints every offending include or link as FILE:LINE: reason and exits 1
when there is one.

Usage: check-includes.py [ROOT]   (ROOT: the source tree, default: here)
"""
import os
import re
import sys

# Folder -> the folders its code may include from and its targets link (its own
# is implied).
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
    "backends/wayland": ["base", "platform"],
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
            "backends/wayland", "backends/sdl", "messages", "course", "session", "display", "windows"],
    "app/win32": ["base", "platform", "renderer", "toolkit", "backends/pe", "backends/win32",
                  "messages", "course", "session", "display", "windows", "app"],
    "tools/png": ["base", "platform", "backends/win32"],
    "tools/cli": [],
    "tools/course": ["base", "platform", "renderer", "course", "session", "display",
                     "backends/ttf", "backends/win32", "tools/png", "tools/cli"],
    "tools/screenshot": ["base", "platform", "tools/png"],
    "tools/display_check": ["base", "platform", "renderer", "toolkit", "messages", "course",
                            "session", "display", "windows", "app", "backends/sdl",
                            "backends/win32", "tools/cli"],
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


def check_includes(root, problems):
    """Appends the includes against the layers under ROOT to PROBLEMS."""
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


# The build settings every target may link (varnel_warnings).
SETTINGS_FOLDER = "cmake"
# Words of target_link_libraries and varnel_library that name no target.
LINK_WORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE",
              "LINK_INTERFACE_LIBRARIES", "debug", "optimized", "general"}
TARGET_KINDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE", "WIN32", "MACOSX_BUNDLE",
                "EXCLUDE_FROM_ALL"}
COMMAND = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)\s*\(")
ARGUMENT = re.compile(r'"(?:[^"\\]|\\.)*"|[^\s()"]+')
VARIABLE = re.compile(r"\$\{([A-Za-z0-9_]+)\}")


def cmake_commands(text):
    """The commands of a CMake file as (name, line, [(argument, line)]), comments dropped."""
    text = re.sub(r'#\[(=*)\[.*?\]\1\]', lambda m: "\n" * m.group(0).count("\n"), text,
                  flags=re.S)
    lines = []
    for line in text.split("\n"):
        # A # outside quotes starts a comment.
        quoted = False
        for index, char in enumerate(line):
            if char == '"':
                quoted = not quoted
            elif char == "#" and not quoted:
                line = line[:index]
                break
        lines.append(line)
    text = "\n".join(lines)
    commands = []
    position = 0
    while True:
        match = COMMAND.search(text, position)
        if not match:
            return commands
        depth, end = 1, match.end()
        while end < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        line = text.count("\n", 0, match.start()) + 1
        arguments = []
        for argument in ARGUMENT.finditer(text, match.end(), end - 1):
            word = argument.group(0)
            arguments.append((word[1:-1] if word.startswith('"') else word,
                              line + text.count("\n", match.start(), argument.start())))
        commands.append((match.group(1).lower(), line, arguments))
        position = end


def cmake_files(root):
    """The CMakeLists.txt and .cmake files of the tree, as paths from ROOT."""
    found = []
    for dirpath, dirnames, names in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = sorted(d for d in dirnames if not d.startswith(".")
                             and not (rel_dir == "." and d.startswith("build")))
        for name in sorted(names):
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                found.append(os.path.normpath(os.path.join(rel_dir, name)))
    return found


def place_of(directory, sources):
    """The layer folder of a target made in DIRECTORY from SOURCES, or None."""
    for source in sources:
        if "$" not in source and not os.path.isabs(source):
            folder = folder_of(os.path.normpath(os.path.join(directory, source)))
            if folder:
                return folder
    return folder_of(os.path.join(directory, "CMakeLists.txt"))


# The systems a build is for; if(VARNEL_WINDOWS) and if(WIN32) split them.
SYSTEMS = frozenset({"linux", "windows"})
SYSTEM_TESTS = {("VARNEL_WINDOWS",): {"windows"}, ("WIN32",): {"windows"},
                ("NOT", "VARNEL_WINDOWS"): {"linux"}, ("NOT", "WIN32"): {"linux"}}


def cmake_walk(root):
    """Every command of the build as (file, systems, name, [(argument, line)]).

    Follows add_subdirectory and include from the top CMakeLists.txt, so that
    each command carries the systems whose build runs it: one branch of an
    if() on the system is that system's, and a return() in it leaves the rest
    of the file to the other. Files the walk does not reach count for both.
    """
    root = os.path.abspath(root)
    walked, seen = [], set()

    def walk(rel, systems):
        if rel in seen or rel.startswith("..") or os.path.isabs(rel):
            return  # walked already, or outside the tree
        seen.add(rel)
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as source:
            commands = cmake_commands(source.read())
        directory = os.path.dirname(rel)
        branches = []      # per open if(): [systems of this branch, of the if, of those before]
        returned = set()   # systems for which the file has returned
        function_depth = 0
        for command, _, arguments in commands:
            words = tuple(word for word, _ in arguments)
            if command in ("function", "macro"):
                function_depth += 1
            elif command in ("endfunction", "endmacro"):
                function_depth -= 1
            if function_depth or command in ("endfunction", "endmacro"):
                continue  # run by its callers, not here
            outer = branches[-1][0] if branches else systems
            # Only a test of the system says which systems a branch is for; a
            # branch on any other test is for all of them.
            test = SYSTEM_TESTS.get(words) if command in ("if", "elseif") else None
            if command == "if":
                branch = outer & test if test else outer
                branches.append([branch, outer, branch if test else frozenset()])
                continue
            if command in ("elseif", "else") and branches:
                _, parent, before = branches[-1]
                left = parent - before
                branch = left & test if test else left
                branches[-1] = [branch, parent, before | branch if test else before]
                continue
            if command == "endif" and branches:
                branches.pop()
                continue
            current = frozenset(outer - returned)
            if not current:
                continue
            if command == "return":
                returned |= current
            elif command == "add_subdirectory" and words:
                child = os.path.relpath(os.path.join(root, directory, words[0], "CMakeLists.txt"),
                                        root)
                if os.path.isfile(os.path.join(root, child)):
                    walk(child, current)
            elif command == "include" and words:
                here = os.path.join(root, directory)
                path = (words[0].replace("${CMAKE_CURRENT_SOURCE_DIR}", here)
                        .replace("${CMAKE_CURRENT_LIST_DIR}", here)
                        .replace("${PROJECT_SOURCE_DIR}", root)
                        .replace("${CMAKE_SOURCE_DIR}", root))
                # A relative path is taken from the including file's folder.
                included = os.path.relpath(os.path.join(here, path), root)
                if "$" not in path and os.path.isfile(os.path.join(root, included)):
                    walk(included, current)
            walked.append((rel, current, command, arguments))

    if os.path.isfile(os.path.join(root, "CMakeLists.txt")):
        walk("CMakeLists.txt", SYSTEMS)
    for rel in cmake_files(root):
        walk(rel, SYSTEMS)
    return walked


def check_links(root, problems):
    """Appends the links of our targets against the layers to PROBLEMS."""
    variables = {}     # name -> [(value, systems)], from every set() of it
    targets = {}       # name -> [(layer folder or None, directory, systems)]
    links = []         # (file, line, systems, target, keyword, item)
    for rel, systems, command, arguments in cmake_walk(root):
        if not arguments:
            continue
        directory = os.path.dirname(rel)
        name, rest = arguments[0][0], [word for word, _ in arguments[1:]]
        if "$" in name:
            continue
        lines = [line for _, line in arguments[1:]]
        if command == "set" and rest:
            for end, word in enumerate(rest):
                if word in ("CACHE", "PARENT_SCOPE"):
                    rest = rest[:end]
                    break
            variables.setdefault(name, []).extend((value, systems) for value in rest)
        elif command in ("add_library", "add_executable"):
            if "IMPORTED" in rest or "ALIAS" in rest:
                continue
            sources = [a for a in rest if a not in TARGET_KINDS]
            targets.setdefault(name, []).append(
                (place_of(directory, sources), directory, systems))
        elif command == "varnel_library":
            keyword, sources = None, []
            for argument, line in zip(rest, lines):
                if argument in ("SOURCES", "PUBLIC", "PRIVATE"):
                    keyword = argument
                elif keyword == "SOURCES":
                    sources.append(argument)
                else:
                    links.append((rel, line, systems, name, keyword, argument))
            targets.setdefault(name, []).append(
                (place_of(directory, sources), directory, systems))
        elif command == "target_link_libraries":
            keyword = None
            for argument, line in zip(rest, lines):
                if argument in LINK_WORDS:
                    keyword = argument
                else:
                    links.append((rel, line, systems, name, keyword, argument))

    def expand(item, systems, seen=()):
        """ITEM's values as (value, systems) in the builds of SYSTEMS."""
        match = VARIABLE.search(item)
        if not match:
            return {(item, systems)}
        values = set()
        if match.group(1) not in seen:
            for value, where in variables.get(match.group(1), ()):
                if where & systems:
                    values |= expand(item[:match.start()] + value + item[match.end():],
                                     where & systems, seen + (match.group(1),))
        return values

    reported = set()
    for rel, line, systems, name, keyword, item in links:
        where = f"{rel}:{line}"
        directory = os.path.dirname(rel)
        here = folder_of(os.path.join(directory, "CMakeLists.txt"))
        made_here = any(t[1] == directory for t in targets.get(name, []))
        for linked, build in sorted(expand(item, systems), key=str):
            if "$<" in linked or linked not in targets:
                continue
            # Of a name made once per system (varnel_app, in app/ and in
            # app/win32/), the one the same build makes.
            for from_folder, _, from_systems in targets.get(name, []):
                for to_folder, to_directory, to_systems in targets[linked]:
                    if from_folder is None or not build & from_systems & to_systems:
                        continue
                    if to_folder is None:
                        if to_directory.split("/")[0] == SETTINGS_FOLDER:
                            continue
                        reason = f"{to_directory}/ is in no layer"
                    elif to_folder == from_folder or to_folder in LAYERS[from_folder]:
                        continue
                    elif (name == "varnel_platform" and not made_here
                          and keyword == "INTERFACE" and here and here.startswith("backends/")
                          and to_folder == here and linked.endswith("_core")):
                        continue  # the backend that defines the free functions of platform/
                    else:
                        reason = f"{to_folder}/ is not below it"
                    problem = f"{where}: {from_folder}/'s {name} may not link {linked} ({reason})"
                    if problem not in reported:
                        reported.add(problem)
                        problems.append(problem)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    problems = []
    cycle = table_cycle()
    if cycle:
        problems.append("the layer table has a cycle: " + " -> ".join(cycle))
    check_includes(root, problems)
    check_links(root, problems)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) or link(s) against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
