# The reader libraries: readersdk::tavi (serial build), readersdk::tavi_usb (USB build) and
# readersdk::function. The two tavi builds export the same names: link one of them.
include(${CMAKE_CURRENT_LIST_DIR}/readersdk-targets.cmake)
