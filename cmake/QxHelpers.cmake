# qx_add_test_dir(NAME DIR LIBS...)
# One GoogleTest executable per test folder, from every .cpp below DIR. A
# test whose private X server ends under it ends with status 77
# (tests/support/private_x.h): skipped. Each test is labelled with its
# executable's NAME (ctest -L), so that a pass may run some executables only.
function(qx_add_test_dir name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QX_SHARED_DIR=${PROJECT_SOURCE_DIR}/../shared" SKIP_RETURN_CODE 77 LABELS ${name})
endfunction()
