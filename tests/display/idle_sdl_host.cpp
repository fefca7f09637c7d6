// A bare SDL2 host idling as zuno does: a shown window with a renderer, and a loop that waits for
// events at most 30 ms and pumps them. Compared with idle zuno by tests/display/idle_cpu_compare.sh.
#include <SDL.h>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 360, 0);
  if (!window) return 1;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer) {
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
  }
  for (;;) {
    SDL_WaitEventTimeout(nullptr, 30);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) return 0;
    }
  }
}
