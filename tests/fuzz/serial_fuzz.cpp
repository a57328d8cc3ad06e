// libFuzzer target for the MS-NRBF reader and the save-file decoder. Besides not crashing, it
// checks that a failed read never hands out a graph, that whatever reads can be written and read
// again to the same bytes, and that a decoded save encodes to a file that decodes.
#include "engine/serial/nrbf.h"
#include "game/business/game_data_codec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace nrbf = engine::nrbf;
    const std::span<const std::uint8_t> input(data, size);

    nrbf::ReadResult read = nrbf::readGraph(input);
    if (read.ok() != read.graph.has_value())
        __builtin_trap();
    if (read.ok()) {
        nrbf::WriteResult written = nrbf::writeGraph(*read.graph);
        if (!written.ok())
            __builtin_trap();
        nrbf::ReadResult again = nrbf::readGraph(written.bytes);
        if (!again.ok() || nrbf::writeGraph(*again.graph).bytes != written.bytes)
            __builtin_trap();
    }

    game::GameDataDecodeResult decoded = game::decodeGameData(input);
    if ((decoded.status == game::GameDataDecodeStatus::Ok) != (decoded.data != nullptr))
        __builtin_trap();
    if (decoded.data &&
        game::decodeGameData(game::encodeGameData(*decoded.data)).status != game::GameDataDecodeStatus::Ok)
        __builtin_trap();
    return 0;
}
