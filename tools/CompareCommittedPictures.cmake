# Runs the picture generator into a fresh folder and fails unless every file it writes
# matches the one committed in the source tree: the BMP files byte for byte, the PNG icons
# pixel for pixel (see ComparePictures.cpp).
#   cmake -DGENERATOR=exe -DCOMPARER=exe -DSOURCE_DIR=src -DWORK_DIR=scratch -P CompareCommittedPictures.cmake
foreach(variable GENERATOR COMPARER SOURCE_DIR WORK_DIR)
    if(NOT ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${GENERATOR} ${WORK_DIR}/Res ${WORK_DIR}/icons RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the generator failed: ${status}")
endif()

set(expected
    Res/bg.bmp Res/emblem.bmp Res/Victory.bmp
    icons/hicolor/48x48/apps/tumblix.png icons/hicolor/64x64/apps/tumblix.png
    icons/hicolor/128x128/apps/tumblix.png icons/hicolor/256x256/apps/tumblix.png)
file(GLOB_RECURSE written RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
list(SORT written)
set(sorted_expected ${expected})
list(SORT sorted_expected)
if(NOT written STREQUAL sorted_expected)
    message(FATAL_ERROR "the generator wrote ${written}, expected ${sorted_expected}")
endif()

set(drifted "")
foreach(name ${expected})
    string(REGEX REPLACE "^icons/" "data/icons/" committed ${name})
    if(NOT EXISTS ${SOURCE_DIR}/${committed})
        list(APPEND drifted "${committed} (missing)")
        continue()
    endif()
    execute_process(COMMAND ${COMPARER} ${WORK_DIR}/${name} ${SOURCE_DIR}/${committed}
                    RESULT_VARIABLE different OUTPUT_VARIABLE difference ERROR_VARIABLE difference)
    if(different)
        string(STRIP "${difference}" difference)
        list(APPEND drifted "${committed} (${difference})")
    endif()
endforeach()
if(drifted)
    message(FATAL_ERROR "committed pictures differ from the generator's output: ${drifted}\n"
                        "Regenerate them with `cmake --build <build> --target pictures` and review the change.")
endif()
list(LENGTH expected count)
message(STATUS "all ${count} committed pictures match their generator")
