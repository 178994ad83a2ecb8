# Tick lateness of the two Windows timers, multimedia and waitable, at the
# session's periods.
add_executable(timer_bench win32_timer_bench.cpp)
target_include_directories(timer_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(timer_bench PRIVATE varnel_win32 varnel_warnings)

# Processor time of one present of the Win32 presenter at three screen sizes.
add_executable(present_bench win32_present_bench.cpp)
target_include_directories(present_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(present_bench PRIVATE varnel_win32 varnel_warnings)

# How evenly the session display's presents follow a multimedia timer.
add_executable(pacing_bench win32_pacing_bench.cpp)
target_include_directories(pacing_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(pacing_bench PRIVATE varnel_win32 varnel_warnings)
