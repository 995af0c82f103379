// Linked into the programs of a sanitizer build only.
//
// The GL driver and the other libraries SDL opens at run time are unloaded
// again before the leak check runs at exit; what they leaked is then
// reported from "<unknown module>" and cannot be told apart from our own
// leaks. Keeping every library loaded lets the reports name it, and the
// suppressions below name exactly those system libraries, nothing of ours.

extern "C" {

__attribute__((visibility("default"))) int dlclose(void*) {
    return 0;
}

// The runtime of GCC 12 takes a dynamic TLS block whose start happens to lie
// sizeof(its old glibc header) past a page boundary for a block with that
// header, and reads the words before it as the block's bounds; the leak
// checker's thread tracer then crashes at exit now and then (seen in GL tests,
// whose driver keeps dynamic TLS). Our own code uses static TLS only, so not
// following __tls_get_addr hides nothing of ours.
__attribute__((visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

__attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return
        // Mesa's GL/EGL drivers (llvmpipe and its LLVM, or whichever DRI
        // driver the machine's device selects), loaded by SDL's offscreen
        // and X11 video drivers.
        "leak:_dri.so\n"
        "leak:libgallium\n"
        "leak:libgbm.so\n"
        "leak:libdrm\n"
        "leak:libLLVM\n"
        "leak:libEGL_mesa.so\n"
        "leak:libGLX_mesa.so\n"
        "leak:libglapi.so\n"
        // Libraries SDL's X11 video driver loads.
        "leak:libdbus-1.so\n"
        "leak:libX11.so\n";
}

} // extern "C"
