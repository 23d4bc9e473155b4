// A library the library-loading tests open.
extern "C" int vdk_mac_test_library_answer() { return 42; }
