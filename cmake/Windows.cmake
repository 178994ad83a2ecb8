# What the Windows build takes from the Debian machine it is made on.

# Header-only nlohmann_json is the host's: its headers alone are put on the
# path, not the whole of /usr/include, whose C headers are not MinGW's.
set(varnel_json_root ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${varnel_json_root})
file(CREATE_LINK /usr/include/nlohmann ${varnel_json_root}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${varnel_json_root})
set(nlohmann_json_FOUND TRUE)

# Windows 8 and later: the calls the backend makes (GetLocaleInfoEx,
# PowerCreateRequest, ...) are declared for that version. Unicode throughout.
# <windows.h> brings only its core (each file includes the rest it uses),
# and no min and max macros over std::min and std::max.
add_compile_definitions(_WIN32_WINNT=0x0602 WINVER=0x0602 UNICODE _UNICODE WIN32_LEAN_AND_MEAN
  NOMINMAX)
