// The platform layer may call SDL.
void WindowCalls() {
    SDL_Delay(1);
}
