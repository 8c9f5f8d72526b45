# The test programs check with GoogleTest alone. QtTest's checking macros
# (QVERIFY, QCOMPARE, QTRY_*, ...) report to a QtTest run that these programs
# never start: a failed one returns from the test quietly, which then passes
# with the rest of its checks skipped. QTest's functions (keyClick, qWait,
# qWaitFor) are fine.
# Usage: cmake -DTESTS=DIR -P check_gtest_only.cmake
file(GLOB_RECURSE sources ${TESTS}/*.cpp ${TESTS}/*.h)
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "(^|[^A-Za-z0-9_])(QVERIFY|QCOMPARE|QTRY_|QFAIL|QSKIP|QEXPECT_FAIL)[A-Z0-9_]*\\(")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${source}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "QtTest checks in GoogleTest programs (use EXPECT_TRUE(QTest::qWaitFor(...)) and the like):${found}")
endif()
list(LENGTH sources count)
message(STATUS "${count} test sources check with GoogleTest only")
