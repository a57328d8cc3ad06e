// libFuzzer target for the scene and template loader: the input is written as a scene file, as a
// template file and as an asset file, and a fresh engine loads the scene, then a scene that names
// the template (a field and a placed copy) and the asset, and runs a frame after each. Besides
// not crashing, a load either fails with a message or is done, never both or neither.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content = fuzz::scratch() + "/content";
    const std::string input = fuzz::text(data, size);
    engine::writeFileAtomic(content + "/scenes/fuzz.scene.json", input);
    engine::writeFileAtomic(content + "/templates/fuzz.template.json", input);
    engine::writeFileAtomic(content + "/assets/fuzz.asset.json", input);
    {
        auto e = fuzz::makeEngine();
        engine::SceneManager& scenes = engine::SceneManager::of(*e);
        for (const char* name : {"fuzz", "fuzz_refs", "Base"}) {
            auto op = scenes.loadScene(name);
            scenes.finishPendingNow();
            if (op->failed() == op->isDone() || (op->failed() && op->error().empty()))
                __builtin_trap();
            e->frame(1.0f / 60.0f);
        }
        e->shutdown();
    }
    fuzz::resetProcessState();
    return 0;
}
