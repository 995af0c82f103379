// The GL back end may call GL.
void DeviceCalls() {
    glClear(0);
}
