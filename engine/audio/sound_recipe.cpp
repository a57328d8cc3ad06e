/*
 * Synthesises an AudioClip from a JSON recipe. Parsing fills a list of Layer values and stops at
 * the first refusal; the length is then taken from the recipe or from the layers, and
 * renderLayer() adds the layers into one buffer that is scaled and clamped last. Noise depends on
 * seeds alone, so a recipe gives the same samples on each load. The two loaders differ in how they
 * find the file and name the clip, then share the parser.
 */
#include "engine/audio/sound_recipe.h"

#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/json_internal.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <vector>

namespace engine {

namespace {

using json = nlohmann::json;

// Limits the finished clip and also the single time fields. Layers may still run past it through
// repeats or notes, which parseSoundRecipe() cuts.
constexpr float kMaxLength = 30.0f;
constexpr double kTwoPi = 6.283185307179586;
constexpr float kRate = static_cast<float>(AudioClip::kSampleRate);

// The order of these three enums must match the word lists given to choice() in parseLayer(),
// whose index is cast straight to the enum.
enum class LayerType { Tone, Noise, Notes };
enum class Wave { Sine, Square, Triangle, Saw };
enum class NoiseColor { White, Brown };

// Times are in seconds and sustain is a level. With attack 0.1, decay 0.1, sustain 0.5, release
// 0.1 and a duration of 0.5, the level is 0.5 at 0.05 s, 0.75 at 0.15 s and 0.25 at 0.45 s.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.0f;
    float sustain = 1.0f;
    float release = 0.01f;

    // Level at time t of a sound lasting duration seconds; it reaches 0 at the end.
    float at(float t, float duration) const {
        float level = 1.0f;
        // A zero attack or decay fails its own test, so neither division is reached with 0.
        if (t < attack)
            level = t / attack;
        else if (t < attack + decay)
            level = 1.0f + (sustain - 1.0f) * (t - attack) / decay;
        else
            level = sustain;
        // The release scales whatever level is current, so in a short sound it can overlap the
        // attack or decay.
        const float left = duration - t;
        if (left < release)
            level *= std::fmax(left, 0.0f) / release;
        return level;
    }
};

struct Note {
    float frequency = 0; // 0 for a rest
    float beats = 1;
};

// A field keeps its default when the recipe omits its key. The negative defaults mark "not given"
// and lie outside the ranges the parser accepts.
struct Layer {
    LayerType type = LayerType::Tone;
    Wave wave = Wave::Sine;
    NoiseColor color = NoiseColor::White;
    float frequency = 440.0f;
    float frequencyEnd = -1.0f; // < 0: no glide
    float lowpass = 0.0f;       // 0: off
    float start = 0.0f;
    float duration = 0.25f;
    float gain = 1.0f;
    int repeat = 1;
    float interval = -1.0f; // < 0: back to back
    float tempo = 120.0f;
    std::vector<Note> notes;
    Envelope envelope;
    std::uint32_t seed = 1;

    // Length of one pass in seconds: "C4 E4 G4:2 -" is 1 + 1 + 2 + 1 = 5 beats, 2.5 s at tempo
    // 120.
    float patternLength() const {
        if (type != LayerType::Notes)
            return duration;
        float beats = 0;
        for (const Note& n : notes)
            beats += n.beats;
        return beats * 60.0f / tempo;
    }
    // Measured from start to start, not as a gap: an interval shorter than the pattern makes the
    // repeats overlap and add up.
    float step() const { return interval >= 0.0f ? interval : patternLength(); }
    // The last repeat starts repeat - 1 steps in: start 0.5, three repeats at interval 0.2 and
    // duration 0.25 end at 0.5 + 0.4 + 0.25 = 1.15 s.
    float end() const { return start + step() * static_cast<float>(repeat - 1) + patternLength(); }
};

// Numbers of a recipe are forgiving: out of range is clamped with a warning, so a sound
// still plays while its author fixes the value.
class Reader : public json_util::FieldReader {
public:
    using FieldReader::FieldReader;

    // Missing keeps the default; a non-number is refused; out of range is clamped.
    bool number(const json& obj, const char* key, const std::string& path, float& out, float lo, float hi) {
        auto it = obj.find(key);
        if (it == obj.end())
            return true;
        const std::string field = join(path, key);
        if (!it->is_number())
            return fail(field, "expected a number");
        const double v = it->get<double>();
        // Infinities go to the nearer bound. NaN is sent to the low one by hand, since std::clamp
        // would pass it through.
        if (!std::isfinite(v) || v < lo || v > hi) {
            const float c = std::isnan(v) ? lo : static_cast<float>(std::clamp(v, double(lo), double(hi)));
            std::ostringstream m;
            m << "value " << v << " out of range " << lo << ".." << hi << ", clamped to " << c;
            warn(field, m.str());
            out = c;
            return true;
        }
        out = static_cast<float>(v);
        return true;
    }

    // Leans on number() for refusal and clamping, starting from the current value so that a
    // missing key changes nothing. Halves round away from zero: 2.5 becomes 3.
    bool integer(const json& obj, const char* key, const std::string& path, int& out, int lo, int hi) {
        float f = static_cast<float>(out);
        auto it = obj.find(key);
        if (it != obj.end() && it->is_number() && !it->is_number_integer())
            warn(join(path, key), "expected a whole number, rounded");
        if (!number(obj, key, path, f, static_cast<float>(lo), static_cast<float>(hi)))
            return false;
        out = static_cast<int>(std::lround(f));
        return true;
    }
};

// Reads a name with an optional ":beats". A4 gives (4 + 1) × 12 + 9 = 69 and so 440 Hz; C4 gives
// 60, about 261.6 Hz. On failure why is set and note may be partly filled.
bool parseNote(const std::string& token, Note& note, std::string& why) {
    std::string name = token;
    note.beats = 1.0f;
    const auto colon = token.find(':');
    if (colon != std::string::npos) {
        name = token.substr(0, colon);
        const std::string beats = token.substr(colon + 1);
        char* end = nullptr;
        const float b = std::strtof(beats.c_str(), &end);
        // The number has to use up the whole text after the colon, so "C4:2x" is refused. The
        // negated comparison catches NaN, and infinity fails the upper limit.
        if (beats.empty() || *end != '\0' || !(b > 0.0f) || b > 64.0f) {
            why = "bad length in note \"" + token + "\" (beats above 0, at most 64)";
            return false;
        }
        note.beats = b;
    }
    // A rest keeps the beats read above, so "-:2" is two beats of silence.
    if (name == "-") {
        note.frequency = 0.0f;
        return true;
    }
    // Semitones above C, as octave numbers change at C; that is why A and B carry the largest
    // values.
    static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    std::size_t i = 0;
    if (name.empty() || name[0] < 'A' || name[0] > 'G') {
        why = "unknown note \"" + token + "\" (a letter A-G, an optional # or b, an octave 0-8, or -)";
        return false;
    }
    int semitone = kSemitone[name[0] - 'A'];
    ++i;
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) {
        // May step outside 0..11, which moves the note into the neighbouring octave: Cb4 becomes
        // 59, the same as B3.
        semitone += name[i] == '#' ? 1 : -1;
        ++i;
    }
    // Exactly one character may remain, so both a missing octave and "C10" are refused.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') {
        why = "unknown note \"" + token + "\" (a letter A-G, an optional # or b, an octave 0-8, or -)";
        return false;
    }
    const int octave = name[i] - '0';
    const int midi = (octave + 1) * 12 + semitone;
    note.frequency = 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
    return true;
}

bool parseEnvelope(Reader& r, const json& obj, const std::string& path, Envelope& env) {
    if (!obj.is_object())
        return r.fail(path, "expected an object");
    r.unknownKeys(obj, path, {"attack", "decay", "sustain", "release"});
    // The chain stops at the first refused field; out-of-range values are clamped and let it go
    // on.
    return r.number(obj, "attack", path, env.attack, 0.0f, kMaxLength) &&
           r.number(obj, "decay", path, env.decay, 0.0f, kMaxLength) &&
           r.number(obj, "sustain", path, env.sustain, 0.0f, 1.0f) &&
           r.number(obj, "release", path, env.release, 0.0f, kMaxLength);
}

// Reads the type, then the fields shared by the layer types, then those of its own type. A new
// shared field must also be added to the three key lists below, or it is treated as unknown there.
bool parseLayer(Reader& r, const json& obj, const std::string& path, Layer& layer) {
    if (!obj.is_object())
        return r.fail(path, "expected an object");
    auto type = obj.find("type");
    if (type == obj.end())
        return r.fail(path + ".type", "missing (tone, noise or notes)");
    int t = 0;
    if (!r.choice(obj, "type", path, {"tone", "noise", "notes"}, t, "layer type"))
        return false;
    layer.type = static_cast<LayerType>(t);
    int wave = 0;
    int color = 0;
    int seed = 0;
    // The defaults of interval (-1) and lowpass (0) are outside these ranges, so they survive just
    // when the key is absent; a written lowpass of 0 is clamped to 20.
    bool ok = r.number(obj, "start", path, layer.start, 0.0f, kMaxLength) &&
              r.number(obj, "gain", path, layer.gain, 0.0f, 1.0f) &&
              r.integer(obj, "repeat", path, layer.repeat, 1, 256) &&
              r.number(obj, "interval", path, layer.interval, 0.0f, kMaxLength) &&
              r.number(obj, "lowpass", path, layer.lowpass, 20.0f, 20000.0f) &&
              r.integer(obj, "seed", path, seed, 0, 1 << 30);
    if (!ok)
        return false;
    // Without the key the layer keeps the seed its caller gave it from its place in the list.
    if (obj.contains("seed"))
        layer.seed = static_cast<std::uint32_t>(seed) + 1u;
    if (auto env = obj.find("envelope");
        env != obj.end() && !parseEnvelope(r, *env, path + ".envelope", layer.envelope))
        return false;

    switch (layer.type) {
    case LayerType::Tone:
        r.unknownKeys(obj, path,
                      {"type", "start", "gain", "repeat", "interval", "lowpass", "seed", "envelope", "wave",
                       "frequency", "frequencyEnd", "duration"});
        ok = r.choice(obj, "wave", path, {"sine", "square", "triangle", "saw"}, wave, "wave") &&
             r.number(obj, "frequency", path, layer.frequency, 20.0f, 20000.0f) &&
             r.number(obj, "frequencyEnd", path, layer.frequencyEnd, 20.0f, 20000.0f) &&
             r.number(obj, "duration", path, layer.duration, 0.001f, kMaxLength);
        layer.wave = static_cast<Wave>(wave);
        return ok;
    case LayerType::Noise:
        r.unknownKeys(obj, path,
                      {"type", "start", "gain", "repeat", "interval", "lowpass", "seed", "envelope", "color",
                       "duration"});
        ok = r.choice(obj, "color", path, {"white", "brown"}, color, "noise colour") &&
             r.number(obj, "duration", path, layer.duration, 0.001f, kMaxLength);
        layer.color = static_cast<NoiseColor>(color);
        return ok;
    case LayerType::Notes: {
        r.unknownKeys(obj, path,
                      {"type", "start", "gain", "repeat", "interval", "lowpass", "seed", "envelope", "wave",
                       "tempo", "notes"});
        ok = r.choice(obj, "wave", path, {"sine", "square", "triangle", "saw"}, wave, "wave") &&
             r.number(obj, "tempo", path, layer.tempo, 20.0f, 400.0f);
        // Checked before the notes are read, so the first problem found is the one that ends the
        // parse.
        if (!ok)
            return false;
        layer.wave = static_cast<Wave>(wave);
        auto notes = obj.find("notes");
        if (notes == obj.end() || !notes->is_string())
            return r.fail(path + ".notes", "expected a string of notes (\"C4 E4 G4:2 -\")");
        std::istringstream in(notes->get<std::string>());
        std::string token;
        // Splits at any whitespace, so line breaks and repeated spaces between notes do no harm.
        while (in >> token) {
            Note n;
            std::string why;
            if (!parseNote(token, n, why))
                return r.fail(path + ".notes", why);
            layer.notes.push_back(n);
        }
        // Catches an empty or blank string. A string of rests passes and gives silence of that
        // length.
        if (layer.notes.empty())
            return r.fail(path + ".notes", "no notes");
        return true;
    }
    }
    return true;
}

// Expects phase in 0..1, one cycle. Sine starts at 0, square and triangle at 1, saw at -1; the
// triangle reaches -1 at phase 0.5.
float waveAt(Wave w, double phase) {
    switch (w) {
    case Wave::Sine:
        return static_cast<float>(std::sin(kTwoPi * phase));
    case Wave::Square:
        return phase < 0.5 ? 1.0f : -1.0f;
    case Wave::Triangle:
        return static_cast<float>(4.0 * std::fabs(phase - 0.5) - 1.0);
    case Wave::Saw:
        return static_cast<float>(2.0 * phase - 1.0);
    }
    return 0.0f;
}

// Renders one sound of the layer (a tone, a burst or a note) into out from sample `at`.
void renderVoice(const Layer& layer, std::vector<float>& out, std::size_t at, float duration, float f0,
                 float f1, std::uint32_t seed) {
    // Rounded down to whole samples: 0.25 s is 12000.
    const std::size_t count = static_cast<std::size_t>(duration * kRate);
    // Share of the distance to the input that the one-pole filter covers per sample. A cutoff of
    // 1000 Hz gives about 0.123; with the filter off, 1 lets the input through.
    const float lowpassCoef =
        layer.lowpass > 0.0f ? 1.0f - std::exp(-6.2831853f * layer.lowpass / kRate) : 1.0f;
    // Factor per sample that takes f0 to f1 over the whole sound. Gliding by ratio moves through
    // equal musical intervals in equal times: 440 to 880 Hz passes about 622 Hz halfway. Notes
    // pass -1 as f1 and so hold their pitch.
    const double glide =
        (f1 > 0.0f && f0 > 0.0f) ? std::pow(double(f1) / f0, 1.0 / std::max<double>(count, 1)) : 1.0;
    double freq = f0;
    double phase = 0.0;
    // The multiplication spreads neighbouring seeds, such as those of layers 1 and 2, to distant
    // starting states.
    std::uint32_t rng = seed * 2654435761u + 1u;
    float brown = 0.0f;
    float filtered = 0.0f;
    // The second condition drops what runs past a buffer shorter than the layers; a sound that
    // starts beyond the end writes nothing.
    for (std::size_t i = 0; i < count && at + i < out.size(); ++i) {
        float s = 0.0f;
        if (layer.type == LayerType::Noise) {
            rng ^= rng << 13;
            rng ^= rng >> 17;
            rng ^= rng << 5;
            // Maps the 32-bit state onto -1..1.
            const float white = static_cast<float>(rng) / 2147483648.0f - 1.0f;
            if (layer.color == NoiseColor::Brown) {
                // A leaky running sum: dividing by 1.02 pulls it back towards 0, so white input
                // within -1..1 cannot push it outside that range. Without the division it would
                // wander off.
                brown = (brown + 0.02f * white) / 1.02f;
                s = brown * 3.5f;
            } else {
                s = white;
            }
        } else {
            s = waveAt(layer.wave, phase);
            // The phase is accumulated instead of computed from the time, so a gliding frequency
            // changes the step without a jump in the wave. Dropping the whole part keeps it in the
            // range waveAt() expects.
            phase += freq / kRate;
            phase -= std::floor(phase);
            freq *= glide;
        }
        // Filtering comes before the envelope, so the fade at the end is not smeared by the
        // filter's memory.
        filtered += lowpassCoef * (s - filtered);
        const float t = static_cast<float>(i) / kRate;
        out[at + i] += filtered * layer.gain * layer.envelope.at(t, duration);
    }
}

// Renders each repeat from its own start time, one step after the last; starts are computed from
// rep, so rounding errors do not build up over many repeats.
void renderLayer(const Layer& layer, std::vector<float>& out) {
    for (int rep = 0; rep < layer.repeat; ++rep) {
        float t = layer.start + layer.step() * static_cast<float>(rep);
        // A different seed for each repeat keeps noise bursts from sounding identical.
        const std::uint32_t seed = layer.seed + static_cast<std::uint32_t>(rep) * 7919u;
        if (layer.type != LayerType::Notes) {
            renderVoice(layer, out, static_cast<std::size_t>(t * kRate), layer.duration, layer.frequency,
                        layer.frequencyEnd, seed);
            continue;
        }
        // Notes follow one another without gaps; a rest renders nothing but still moves the time
        // on.
        for (const Note& n : layer.notes) {
            const float d = n.beats * 60.0f / layer.tempo;
            if (n.frequency > 0.0f)
                renderVoice(layer, out, static_cast<std::size_t>(t * kRate), d, n.frequency, -1.0f, seed);
            t += d;
        }
    }
}

} // namespace

// Returns null with the reason in error when the recipe is refused. Clamped values and a cut
// length are warnings and still give a clip.
std::shared_ptr<AudioClip> parseSoundRecipe(std::string_view text, const std::string& clipName,
                                            const std::string& fileLabel, std::string& error) {
    error.clear();
    Reader r(fileLabel, error);
    json root;
    std::string why;
    if (!json_util::parseText(text, root, why)) {
        r.fail("(file)", "not valid JSON: " + why);
        return nullptr;
    }
    if (!root.is_object()) {
        r.fail("(file)", "expected an object with \"layers\"");
        return nullptr;
    }
    r.unknownKeys(root, "", {"length", "gain", "layers"});
    // Negative stands for "not given"; a length from the recipe is clamped to at least 0.001, so
    // the two cannot be confused.
    float length = -1.0f;
    float gain = 1.0f;
    if (!r.number(root, "length", "", length, 0.001f, kMaxLength) ||
        !r.number(root, "gain", "", gain, 0.0f, 1.0f))
        return nullptr;
    auto layersIt = root.find("layers");
    if (layersIt == root.end() || !layersIt->is_array() || layersIt->empty()) {
        r.fail("layers", "expected a non-empty list of layers");
        return nullptr;
    }
    std::vector<Layer> layers;
    for (std::size_t i = 0; i < layersIt->size(); ++i) {
        Layer layer;
        // Numbering from the list position gives two noise layers different noise without any seed
        // in the recipe. Reordering such layers therefore changes their sound.
        layer.seed = static_cast<std::uint32_t>(i) + 1u;
        if (!parseLayer(r, (*layersIt)[i], "layers[" + std::to_string(i) + "]", layer))
            return nullptr;
        layers.push_back(std::move(layer));
    }
    // Without a length the clip lasts until its latest layer ends. A given length is kept as it
    // is: shorter cuts the layers, longer leaves silence after them.
    if (length < 0.0f) {
        length = 0.0f;
        for (const Layer& l : layers)
            length = std::fmax(length, l.end());
        if (length > kMaxLength) {
            std::ostringstream m;
            m << "the layers run to " << length << " s, cut to " << kMaxLength << " s";
            r.warn("layers", m.str());
            length = kMaxLength;
        }
    }
    // Rounded up, so a fraction of a sample at the end still gets a place.
    std::vector<float> samples(static_cast<std::size_t>(std::ceil(length * kRate)), 0.0f);
    for (const Layer& l : layers)
        renderLayer(l, samples);
    // The gain applies before the clamp, so it can bring an overloaded sum back in range: layers
    // adding up to 1.6 at gain 0.5 give 0.8 unclipped.
    for (float& s : samples)
        s = std::clamp(s * gain, -1.0f, 1.0f);
    return std::make_shared<AudioClip>(clipName, std::move(samples));
}

namespace {

// The path also serves as the label for messages about the recipe's content.
std::shared_ptr<AudioClip> loadFile(const std::string& path, const std::string& clipName,
                                    std::string& error) {
    const auto text = readTextFile(path);
    if (!text) {
        error = path + ": cannot be read";
        return nullptr;
    }
    return parseSoundRecipe(*text, clipName, path, error);
}

} // namespace

// Names the clip after the file: "sounds/ui/click.json" becomes "click".
std::shared_ptr<AudioClip> loadSoundRecipeFile(const std::string& path, std::string& error) {
    std::string name = path;
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    // The size test leaves a file called just ".json" with its name instead of an empty one.
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0)
        name.resize(name.size() - 5);
    return loadFile(path, name, error);
}

// Takes a name relative to the sounds folder, without extension, and keeps it whole as the clip
// name: "ui/click" stays "ui/click", unlike in loadSoundRecipeFile().
std::shared_ptr<AudioClip> loadSoundRecipe(const std::string& name, std::string& error) {
    // Has to run before the name is built into a path below.
    if (!isSafeRelativeName(name)) {
        error =
            "sound \"" + name + "\": not a safe content name (letters, digits, _ - . and / between folders)";
        return nullptr;
    }
    // Recipes can be loaded without a running engine, from the default content folder.
    const std::string content =
        Engine::hasCurrent() ? Engine::current().paths().contentDir : defaultContentDir();
    return loadFile(content + "/assets/sounds/" + name + ".json", name, error);
}

} // namespace engine
