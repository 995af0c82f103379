// qvgen OUTPUT_FOLDER [SCENE]: draws every picture of a demo scene
// ("evening", the default, "harbour" or "snowfall") into
// OUTPUT_FOLDER/assets/gfx, with the atlas descriptions and the animation
// descriptions made from them.

#include "qvgen_scenes.h"
#include "tools/common/ToolArgs.h"

#include <string>

namespace {

const ToolCommandLine kCommandLine{
    .program = "qvgen",
    .usage = "Usage: qvgen OUTPUT_FOLDER [evening|harbour|snowfall]\n"
             "Draws a demo scene's pictures into OUTPUT_FOLDER/assets/gfx (created when missing):\n"
             "backgrounds, atlases of shapes, animation frames and the grid and animation\n"
             "descriptions made from them; descriptions qvtool compiles go to\n"
             "OUTPUT_FOLDER/compile/gfx. The scene is \"evening\" unless another is named.\n",
    .minOperands = 1,
    .maxOperands = 2,
};

} // namespace

int main(int argc, char** argv) {
    const ToolArgs args = ParseToolArgs(kCommandLine, argc, argv);
    if (args.done) return args.Report();
    const std::string scene = args.operands.size() == 2 ? args.operands[1] : "evening";
    if (scene == "evening") return DrawEvening(args.operands[0]) ? 0 : 1;
    if (scene == "harbour") return DrawHarbour(args.operands[0]) ? 0 : 1;
    if (scene == "snowfall") return DrawSnowfall(args.operands[0]) ? 0 : 1;
    return ToolArgsError(kCommandLine, "no scene '" + scene + "' (evening, harbour, snowfall)");
}
