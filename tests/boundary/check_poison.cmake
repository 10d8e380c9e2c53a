# Each host facility, used after forbidden.h, must fail to compile; the same file without
# the use must compile (so the failure is the poison's).
set(uses "fopen(\"x\", \"r\")" "printf(\"x\")" "exit(1)" "std::cout << 1" "time(nullptr)" "rand()"
         "std::ifstream in(\"x\")" "std::ofstream out(\"x\")" "std::fstream io(\"x\")"
         "std::filesystem::exists(\"x\")" "::open(\"x\", O_RDONLY)" "openat(0, \"x\", O_RDONLY)"
         "std::chrono::steady_clock::now()" "std::thread worker([] {})"
         "std::this_thread::yield()")
file(WRITE ${WORK_DIR}/poison_ok.cpp "#include <fcntl.h>\n#include <chrono>\n#include <cstdio>\n#include <cstdlib>\n#include <ctime>\n#include <filesystem>\n#include <fstream>\n#include <iostream>\n#include <thread>\n#include \"forbidden.h\"\nint f() { return 0; }\n")
execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${SOURCE_DIR}/src ${WORK_DIR}/poison_ok.cpp
                RESULT_VARIABLE ok_result ERROR_VARIABLE ok_errors)
if(NOT ok_result EQUAL 0)
  message(FATAL_ERROR "the file without a poisoned use does not compile:\n${ok_errors}")
endif()
set(i 0)
foreach(use IN LISTS uses)
  math(EXPR i "${i} + 1")
  file(WRITE ${WORK_DIR}/poison_${i}.cpp "#include <fcntl.h>\n#include <chrono>\n#include <cstdio>\n#include <cstdlib>\n#include <ctime>\n#include <filesystem>\n#include <fstream>\n#include <iostream>\n#include <thread>\n#include \"forbidden.h\"\nvoid f() { ${use}; }\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${SOURCE_DIR}/src ${WORK_DIR}/poison_${i}.cpp
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(result EQUAL 0)
    message(FATAL_ERROR "'${use}' compiles after forbidden.h")
  endif()
endforeach()
