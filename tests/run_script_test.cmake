# Runs one script test: PROGRAM [via EMULATOR] SCRIPT [ARGS from SCRIPT's
# .args file], in the script's folder, and compares standard output with
# the .out file, standard error with the .err file (when present; else it
# must be empty) and the exit code with the .code file (default 0). Under
# the EMULATOR a .win.out, .win.err or .win.code takes the place of its
# plain form. Line ends are compared without CR, so Windows output matches.
# In the .args file "@WORK@" is a folder for the files a test writes and
# "@ZOO@" the test-target program (CONTROL_ZOO), "@BOARD@" the image
# test target (IMAGE_BOARD), "@COMSERVER@" the COM test server (COM_SERVER),
# "@DROPTARGET@" the drop target (DROP_TARGET) and "@ARTEFACTS@" the folder
# for screenshots (ARTEFACTS_DIR), all as the program sees them.
#   cmake -DPROGRAM=... [-DEMULATOR=...] [-DWORK_DIR=...] [-DCONTROL_ZOO=...]
#         -DSCRIPT=... -P run_script_test.cmake
get_filename_component(dir "${SCRIPT}" DIRECTORY)
get_filename_component(base "${SCRIPT}" NAME_WE)
set(stem "${dir}/${base}")

# A Linux path as the program sees it: Wine sees the Linux root as drive Z:.
function(program_path out path)
  if(EMULATOR)
    string(REPLACE "/" "\\" path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

program_path(script_arg "${SCRIPT}")

set(args "")
if(EXISTS "${stem}.args")
  file(STRINGS "${stem}.args" lines ENCODING UTF-8)
  program_path(work "${WORK_DIR}")
  program_path(zoo "${CONTROL_ZOO}")
  program_path(board "${IMAGE_BOARD}")
  program_path(com_server "${COM_SERVER}")
  program_path(drop_target "${DROP_TARGET}")
  program_path(artefacts "${ARTEFACTS_DIR}")
  foreach(line IN LISTS lines)
    string(REPLACE "@WORK@" "${work}" line "${line}")
    string(REPLACE "@ZOO@" "${zoo}" line "${line}")
    string(REPLACE "@BOARD@" "${board}" line "${line}")
    string(REPLACE "@COMSERVER@" "${com_server}" line "${line}")
    string(REPLACE "@DROPTARGET@" "${drop_target}" line "${line}")
    string(REPLACE "@ARTEFACTS@" "${artefacts}" line "${line}")
    list(APPEND args "${line}")
  endforeach()
endif()

# The platform's own expectation, where the outcome differs.
foreach(kind out err code)
  set(expected_${kind}_file "${stem}.${kind}")
  if(EMULATOR AND EXISTS "${stem}.win.${kind}")
    set(expected_${kind}_file "${stem}.win.${kind}")
  endif()
endforeach()

# A .in file is the program's standard input (never a terminal then).
set(input "")
if(EXISTS "${stem}.in")
  set(input INPUT_FILE "${stem}.in")
endif()

execute_process(
  COMMAND ${EMULATOR} "${PROGRAM}" "${script_arg}" ${args}
  ${input}
  WORKING_DIRECTORY "${dir}"
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  # Window tests on a loaded machine, the first in a new Wine environment
  # (cold start) included, may take close to a minute; ctest's limit for the
  # Windows build is 120 s.
  TIMEOUT 110)

set(expected_code 0)
if(EXISTS "${expected_code_file}")
  file(STRINGS "${expected_code_file}" expected_code LIMIT_COUNT 1)
endif()
set(expected_out "")
if(EXISTS "${expected_out_file}")
  file(READ "${expected_out_file}" expected_out)
endif()
set(expected_err "")
if(EXISTS "${expected_err_file}")
  file(READ "${expected_err_file}" expected_err)
endif()

foreach(v out err expected_out expected_err)
  string(REPLACE "\r" "" ${v} "${${v}}")
endforeach()
# A shell on the way that lacks the test's locale (LC_ALL of the *_ja
# tests) says so; that is not the program's output.
string(REGEX REPLACE "bash: warning: setlocale: [^\n]*\n" "" err "${err}")
# Expected texts write the script folder as "@DIR@" (in upper case, as
# included files are named, "@UPPERDIR@").
set(shown_dir "${dir}")
if(EMULATOR)
  set(shown_dir "Z:${dir}")
endif()
string(TOUPPER "${shown_dir}" shown_upper_dir)
set(separator "/")
if(EMULATOR)
  string(REPLACE "/" "\\" shown_dir "${shown_dir}")
  string(REPLACE "/" "\\" shown_upper_dir "${shown_upper_dir}")
  set(separator "\\")
endif()
# "@/@" stands for the separator the program writes in paths.
foreach(v expected_out expected_err)
  string(REPLACE "@DIR@" "${shown_dir}" ${v} "${${v}}")
  string(REPLACE "@UPPERDIR@" "${shown_upper_dir}" ${v} "${${v}}")
  string(REPLACE "@/@" "${separator}" ${v} "${${v}}")
endforeach()

set(failed "")
if(NOT "${code}" STREQUAL "${expected_code}")
  string(APPEND failed "exit code: expected ${expected_code}, got ${code}\n")
endif()
if(NOT "${out}" STREQUAL "${expected_out}")
  string(APPEND failed "standard output differs.\n--- expected\n${expected_out}--- got\n${out}---\n")
endif()
if(NOT "${err}" STREQUAL "${expected_err}")
  string(APPEND failed "standard error differs.\n--- expected\n${expected_err}--- got\n${err}---\n")
endif()
if(failed)
  message(FATAL_ERROR "${base}.OBX:\n${failed}")
endif()
