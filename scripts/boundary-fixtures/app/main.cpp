// A program that opens a window itself, past the facade.
int main() {
    return SDL_Init(0);
}
