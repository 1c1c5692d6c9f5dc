# Instrumentation for the whole tree, the framework's modules included. Included before any
# target exists, so that every object (VELK, the VST3 wrapper, the host kit, tests, tools) is
# built the same way.
#   VELK_SANITIZE=address,undefined   AddressSanitizer + UndefinedBehaviorSanitizer
#   VELK_SANITIZE=thread              ThreadSanitizer
#   VELK_FUZZ=ON                      libFuzzer coverage on everything, fuzz targets built (clang)
set(VELK_SANITIZE "" CACHE STRING "Sanitizers for the whole tree: address,undefined or thread")
option(VELK_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(VELK_SANITIZE OR VELK_FUZZ)
    # Readable stacks at little cost: frame pointers and line tables only.
    add_compile_options(-fno-omit-frame-pointer)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_compile_options(-gline-tables-only)
    else()
        add_compile_options(-g1)
    endif()
endif()

if(VELK_SANITIZE)
    if(VELK_SANITIZE MATCHES "thread" AND VELK_SANITIZE MATCHES "address")
        message(FATAL_ERROR "VELK_SANITIZE: thread cannot be combined with address")
    endif()
    add_compile_options(-fsanitize=${VELK_SANITIZE})
    add_link_options(-fsanitize=${VELK_SANITIZE})
    # Undefined behaviour stays recoverable so that tests/sanitizers/ubsan.supp can pass over the
    # framework's own; the scripts run with UBSAN_OPTIONS=halt_on_error=1, so anything else fails.
endif()

if(VELK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VELK_FUZZ needs clang (CC=clang CXX=clang++)")
    endif()
    if(NOT VELK_SANITIZE MATCHES "address")
        message(FATAL_ERROR "VELK_FUZZ needs VELK_SANITIZE=address,undefined")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
