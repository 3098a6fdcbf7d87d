# cmake -DSOURCE_DIR=<project root> [-DEXTRA_FILES=<file>;...] [-DEXTRA_LIMB_FILES=<file>;...]
#       -P IncludeBoundary.cmake
#
# Fails when a file outside bignum/ includes one of the unit's internal headers (every header
# under bignum/ but those of bignum/include/, the interface that fgint exports), or when a file of
# the limb engine, bignum/limbs/, includes anything of the unit outside limbs/. The white-box
# tests, benchmarks and fuzzers of the limb engine below reach them through the target
# fgint_internal_testing and are the only files allowed to. EXTRA_FILES are checked as if they lay
# outside bignum/ and on no list, EXTRA_LIMB_FILES as if they lay in bignum/limbs/ (the
# self-tests plant such files, which must fail).
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "IncludeBoundary.cmake needs -DSOURCE_DIR=<project root>")
endif()

set(white_box
  tests/LimbArithmeticTest.cpp
  tests/FastPathTest.cpp
  tests/GcdFastPathTest.cpp
  tests/EvenPowerFastPathTest.cpp
  tests/support/FGIntTesting.cpp
  tests/support/FGIntReference.cpp
  bench/ThresholdsBench.cpp
  fuzz/ArithmeticFuzzer.cpp
  fuzz/PrimalityFuzzer.cpp
)

file(GLOB_RECURSE internal RELATIVE "${SOURCE_DIR}/bignum" "${SOURCE_DIR}/bignum/*.h")
list(FILTER internal EXCLUDE REGEX "^include/")
set(internal_names "")
foreach(header IN LISTS internal)
  get_filename_component(name "${header}" NAME)
  list(APPEND internal_names "${name}")
endforeach()
if(NOT internal_names)
  message(FATAL_ERROR "No internal header found under ${SOURCE_DIR}/bignum")
endif()

set(sources "")
foreach(folder app cli search runtime tests bench fuzz tools)
  file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.cpp"
       "${SOURCE_DIR}/${folder}/*.h")
  list(APPEND sources ${found})
endforeach()
list(REMOVE_ITEM sources ${white_box})

# out := the names that the files' #include "..." and <...> lines give, as "file|name" pairs.
function(included_names files out)
  set(pairs "")
  foreach(source IN LISTS files)
    if(IS_ABSOLUTE "${source}")
      set(path "${source}")
    else()
      set(path "${SOURCE_DIR}/${source}")
    endif()
    file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">].*$" "\\1\\2"
                           included "${line}")
      list(APPEND pairs "${source}|${included}")
    endforeach()
  endforeach()
  set(${out} "${pairs}" PARENT_SCOPE)
endfunction()

set(violations "")
included_names("${sources};${EXTRA_FILES}" outside)
foreach(pair IN LISTS outside)
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 source)
  list(GET parts 1 included)
  string(SUBSTRING "${included}" 1 -1 included)
  get_filename_component(name "${included}" NAME)
  if(name IN_LIST internal_names)
    list(APPEND violations "${source}: #include \"${included}\"")
  endif()
endforeach()

# The limb engine knows limbs only: its quoted includes name files of limbs/.
file(GLOB limb_files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/bignum/limbs/*.cpp"
     "${SOURCE_DIR}/bignum/limbs/*.h")
included_names("${limb_files};${EXTRA_LIMB_FILES}" inside)
foreach(pair IN LISTS inside)
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 source)
  list(GET parts 1 included)
  string(SUBSTRING "${included}" 0 1 delimiter)
  string(SUBSTRING "${included}" 1 -1 included)
  if(delimiter STREQUAL "\"" AND NOT EXISTS "${SOURCE_DIR}/bignum/limbs/${included}")
    list(APPEND violations "${source}: #include \"${included}\" (outside limbs/)")
  endif()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Internal headers of the unit included from outside bignum/ "
                      "(use FGInt.h and FGIntPrimeGeneration.h, or link fgint_internal_testing "
                      "and add the file to the white-box list):\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files outside bignum/ include only the unit's interface")
