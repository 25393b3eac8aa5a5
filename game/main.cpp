// The program's entry: start the platform, run the game, end with status 0.
#include "game/PuzzleGame.h"

int main(int argc, char** argv) {
    platform::Initialise(argc, argv);
    {
        PuzzleGame game;  // runs the whole game
    }
    platform::Exit(0);
}
