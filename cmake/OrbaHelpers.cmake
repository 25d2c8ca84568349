# orba_library(NAME DIR [DEPS ...]): a static library made of every .cpp in DIR.
# Each engine folder is one library, so adding a file to a folder needs no
# CMake edit.
function(orba_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
  else()
    add_library(${name} INTERFACE)
  endif()
  set(scope PUBLIC)
  if(NOT sources)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR})
  if(ARGN)
    target_link_libraries(${name} ${scope} ${ARGN})
  endif()
endfunction()

# Windows exes carry a manifest: Windows 10 as supported OS (so the version
# reads right), per-monitor DPI awareness, common controls 6.
function(orba_windows_manifest target)
  if(ORBA_WINDOWS)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/apps/common/app.rc)
  endif()
endfunction()
