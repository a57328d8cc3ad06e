// The baked-mesh byte format kept in the cache directory. A fixed header (magic, format
// version, the hash of the bake's input, payload size and checksum) and a payload of the
// settings (in the order of forEachNavSetting), the Detour mesh parameters and each tile's
// Detour data. Everything read back is
// checked before Detour sees it, since Detour trusts the counts inside a tile.
#include "engine/nav/nav_mesh_impl.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace engine {
namespace {

// Turns a built NavMesh into bytes and back. serialize() collects the payload in a Writer first,
// because the header in front of it needs the finished size and checksum. deserialize() walks the
// same fields in the same order with a Reader, and passes each tile through validTile() before
// Detour gets a copy. The two sides share no field tags, so a change to one must be made in the
// other. Results are kept in locals until every tile has been accepted, so a refused file is
// reported as Stale or Corrupt and the mesh in use stays.
constexpr char kMagic[4] = {'K', 'N', 'A', 'V'};
// Raise this whenever the order, type or number of payload fields changes. A file with another
// version is reported as Stale before its payload is looked at.
constexpr std::uint32_t kFormatVersion = 1;
// 32 bytes: magic, version, input hash, payload size and checksum. It must match the fields
// serialize() puts before the payload.
constexpr std::size_t kHeaderSize = 4 + 4 + 8 + 8 + 8;
constexpr int kMaxCount = 1 << 24;
// The bake never makes a tile grid wider than this.
constexpr int kMaxTileCoordinate = 4096;
constexpr float kMaxCoordinate = 1e6f;

// 64-bit FNV-1a: each byte is XORed in before the multiplication, so the order of bytes matters as
// well as their values. An empty payload gives the start value.
std::uint64_t checksum(const std::uint8_t* data, std::size_t size) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

class Writer {
public:
    // Appends the object's bytes as they lie in memory, in the machine's byte order and with any
    // padding. T must be trivially copyable, and the reader must fetch the same type at the same
    // place.
    template <class T> void put(const T& v) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void putBytes(const std::uint8_t* p, std::size_t n) { bytes.insert(bytes.end(), p, p + n); }
    std::vector<std::uint8_t> bytes;
};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // A failed read leaves both v and the position alone. The test compares with the bytes left
    // rather than adding to pos_: pos_ never passes size_, so the subtraction cannot wrap.
    template <class T> bool get(T& v) {
        if (size_ - pos_ < sizeof(T))
            return false;
        // Copied rather than cast, since a field can start at any offset and need not be aligned
        // for T.
        std::memcpy(&v, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    // Hands out a pointer into the caller's buffer, not a copy, so it is valid only as long as
    // that buffer. A length read from the file may be huge; it is then refused without moving on.
    const std::uint8_t* take(std::size_t n) {
        if (size_ - pos_ < n)
            return nullptr;
        const std::uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    bool atEnd() const { return pos_ == size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Rounds up to a multiple of 4, as Detour pads each section of a tile: 5 gives 8, and 8 stays 8.
constexpr std::size_t align4(std::size_t v) {
    return (v + 3) & ~std::size_t(3);
}

// The layout Detour expects of a tile (see dtNavMesh::addTile); every index inside is checked
// against the counts so that a damaged tile cannot make Detour read out of bounds.
bool validTile(const std::uint8_t* data, std::size_t size, const dtNavMeshParams& params,
               bool& staleVersion) {
    if (size < sizeof(dtMeshHeader))
        return false;
    dtMeshHeader h;
    std::memcpy(&h, data, sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC)
        return false;
    // Checked straight after the magic, because the meaning of the other fields depends on it. The
    // flag lets deserialize() report Stale instead of Corrupt.
    if (h.version != DT_NAVMESH_VERSION) {
        staleVersion = true;
        return false;
    }
    const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
    // Negative counts would turn into huge sizes in the casts below. The upper limit keeps the
    // section sizes and their sum far from overflowing a 64-bit size_t.
    for (int c : counts)
        if (c < 0 || c > kMaxCount)
            return false;
    // Detail mesh i belongs to polygon i, so the two counts must agree; the detail loop below
    // relies on it. With no off-mesh connections, their base index is simply the polygon count. At
    // least one link is needed because Detour closes its free list at entry maxLinkCount - 1.
    if (h.polyCount < 1 || h.polyCount > params.maxPolys || h.maxLinkCount < 1 || h.offMeshConCount != 0 ||
        h.offMeshBase != h.polyCount || h.detailMeshCount != h.polyCount)
        return false;
    const float headerFloats[] = {h.walkableHeight, h.walkableRadius, h.walkableClimb, h.bmin[0],
                                  h.bmin[1],        h.bmin[2],        h.bmax[0],       h.bmax[1],
                                  h.bmax[2],        h.bvQuantFactor};
    for (float f : headerFloats)
        if (!std::isfinite(f))
            return false;
    // The tile must sit in its own cell of the tile grid (queries find tiles by cell).
    const float tw = params.tileWidth;
    const float x0 = params.orig[0] + static_cast<float>(h.x) * tw,
                z0 = params.orig[2] + static_cast<float>(h.y) * tw;
    // The box may reach one tile width past its cell on each side. With origin 0, width 32 and h.x
    // = 2 the cell starts at 64, so bmin[0] may go down to 32 and bmax[0] up to 128.
    if (h.x < 0 || h.y < 0 || h.x >= kMaxTileCoordinate || h.y >= kMaxTileCoordinate || h.layer != 0 ||
        h.bmin[0] < x0 - tw || h.bmax[0] > x0 + 2.0f * tw || h.bmin[2] < z0 - tw ||
        h.bmax[2] > z0 + 2.0f * tw || h.bmin[0] > h.bmax[0] || h.bmin[1] > h.bmax[1] ||
        h.bmin[2] > h.bmax[2] || std::abs(h.bmin[1]) > kMaxCoordinate || std::abs(h.bmax[1]) > kMaxCoordinate)
        return false;
    // The sections in the order Detour lays them out. The offsets used further down are sums of
    // these sizes, so a section must not be moved or left out in one place only.
    const std::size_t headerSize = align4(sizeof(dtMeshHeader));
    const std::size_t vertsSize = align4(sizeof(float) * 3 * std::size_t(h.vertCount));
    const std::size_t polysSize = align4(sizeof(dtPoly) * std::size_t(h.polyCount));
    const std::size_t linksSize = align4(sizeof(dtLink) * std::size_t(h.maxLinkCount));
    const std::size_t detailMeshesSize = align4(sizeof(dtPolyDetail) * std::size_t(h.detailMeshCount));
    const std::size_t detailVertsSize = align4(sizeof(float) * 3 * std::size_t(h.detailVertCount));
    const std::size_t detailTrisSize = align4(4 * std::size_t(h.detailTriCount));
    const std::size_t bvSize = align4(sizeof(dtBVNode) * std::size_t(h.bvNodeCount));
    // An exact match, so that every section lies wholly inside the data and nothing follows the
    // last one. The loops below read without further size checks because of this.
    if (size != headerSize + vertsSize + polysSize + linksSize + detailMeshesSize + detailVertsSize +
                    detailTrisSize + bvSize)
        return false;

    // Detour squares distances between vertices; they must stay finite.
    auto boundedFloats = [](const std::uint8_t* at, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            float f;
            std::memcpy(&f, at + i * sizeof(float), sizeof f);
            // Written as a negated <= so that NaN, which fails every comparison, is refused too.
            if (!(std::abs(f) <= kMaxCoordinate))
                return false;
        }
        return true;
    };
    if (!boundedFloats(data + headerSize, 3 * std::size_t(h.vertCount)) ||
        !boundedFloats(data + headerSize + vertsSize + polysSize + linksSize + detailMeshesSize,
                       3 * std::size_t(h.detailVertCount)))
        return false;

    const std::uint8_t* p = data + headerSize + vertsSize;
    for (int i = 0; i < h.polyCount; ++i) {
        dtPoly poly;
        std::memcpy(&poly, p + sizeof(dtPoly) * std::size_t(i), sizeof poly);
        // vertCount must be checked before the loop below, as it bounds the reads from the fixed
        // arrays verts and neis.
        if (poly.getType() != DT_POLYTYPE_GROUND || poly.getArea() >= kNavMaxAreas || poly.vertCount < 3 ||
            poly.vertCount > DT_VERTS_PER_POLYGON)
            return false;
        for (int j = 0; j < poly.vertCount; ++j) {
            if (poly.verts[j] >= h.vertCount)
                return false;
            // An inner neighbour is stored as polygon index + 1, with 0 for none, so a value equal
            // to polyCount is valid and names the last polygon. With DT_EXT_LINK set, the low byte
            // is a tile side instead.
            const unsigned short nei = poly.neis[j];
            if (nei & DT_EXT_LINK) {
                if ((nei & 0xff) > 7 && (nei & 0xff) != 0xff)
                    return false;
            } else if (nei > h.polyCount) {
                return false;
            }
        }
    }
    // From here p points at the detail meshes.
    p += polysSize + linksSize;
    const std::uint8_t* detailTris = p + detailMeshesSize + detailVertsSize;
    for (int i = 0; i < h.detailMeshCount; ++i) {
        dtPolyDetail pd;
        std::memcpy(&pd, p + sizeof(dtPolyDetail) * std::size_t(i), sizeof pd);
        dtPoly poly;
        std::memcpy(&poly, data + headerSize + vertsSize + sizeof(dtPoly) * std::size_t(i), sizeof poly);
        // Detour's height lookup needs at least one detail triangle per polygon.
        if (pd.triCount == 0 || std::size_t(pd.vertBase) + pd.vertCount > std::size_t(h.detailVertCount) ||
            std::size_t(pd.triBase) + pd.triCount > std::size_t(h.detailTriCount))
            return false;
        // Detour's nearest point on a polygon walks its boundary edges, so there must be one.
        bool boundary = false;
        for (unsigned t = 0; t < pd.triCount; ++t) {
            // A detail triangle is four bytes: three vertex indices and one byte of edge flags.
            const std::uint8_t* tri = detailTris + (std::size_t(pd.triBase) + t) * 4;
            for (int k = 0; k < 3; ++k) {
                // Indices below poly.vertCount name the polygon's own corners, and the rest count
                // on into its detail vertices. With 5 corners and 2 detail vertices, 0 to 6 are
                // valid.
                if (tri[k] >= poly.vertCount + pd.vertCount)
                    return false;
                // The flag byte holds two bits per edge, so edge k is read after a shift by 2k. A
                // value of 4 marks edge 1 as boundary.
                boundary = boundary || ((tri[3] >> (k * 2)) & DT_DETAIL_EDGE_BOUNDARY) != 0;
            }
        }
        if (!boundary)
            return false;
    }
    const std::uint8_t* bv = detailTris + detailTrisSize;
    for (int i = 0; i < h.bvNodeCount; ++i) {
        dtBVNode node;
        std::memcpy(&node, bv + sizeof(dtBVNode) * std::size_t(i), sizeof node);
        // A leaf holds a polygon index; an inner node holds the negated number of nodes to skip
        // when its box is missed. The skip may land just past the end: in a tree of 10 nodes, node
        // 3 may hold -7 but not -8. The smallest int is refused first because it cannot be
        // negated.
        if (node.i >= 0 ? node.i >= h.polyCount
                        : (node.i == std::numeric_limits<int>::min() ||
                           std::size_t(i) + std::size_t(-node.i) > std::size_t(h.bvNodeCount)))
            return false;
    }
    return true;
}

} // namespace

// A mesh without polygons is written with a tile count of 0 and no tiles, so an empty result can
// be stored and loaded as well.
std::vector<std::uint8_t> NavMesh::serialize() const {
    Writer payload;
    forEachNavSetting(impl_->settings, [&](const char*, const auto& value) { payload.put(value); });
    payload.put(impl_->bounds.min);
    payload.put(impl_->bounds.max);
    payload.put(impl_->params);
    std::uint32_t tileCount = 0;
    const dtNavMesh* mesh = impl_->mesh.get();
    if (mesh && impl_->polygons > 0) {
        // The count comes before the tiles in the payload, so the slots are walked twice. Both
        // loops must skip the same slots, or the reader would run short or find bytes left over.
        for (int i = 0; i < mesh->getMaxTiles(); ++i)
            if (const dtMeshTile* tile = mesh->getTile(i); tile && tile->header && tile->dataSize > 0)
                ++tileCount;
    }
    payload.put(tileCount);
    if (tileCount > 0) {
        for (int i = 0; i < mesh->getMaxTiles(); ++i) {
            const dtMeshTile* tile = mesh->getTile(i);
            if (!tile || !tile->header || tile->dataSize <= 0)
                continue;
            payload.put(static_cast<std::uint32_t>(tile->dataSize));
            payload.putBytes(tile->data, static_cast<std::size_t>(tile->dataSize));
        }
    }

    Writer out;
    out.putBytes(reinterpret_cast<const std::uint8_t*>(kMagic), 4);
    out.put(kFormatVersion);
    out.put(impl_->inputHash);
    // Cast to a fixed width, so that the field takes the 8 bytes kHeaderSize counts on any
    // platform.
    out.put(static_cast<std::uint64_t>(payload.bytes.size()));
    out.put(checksum(payload.bytes.data(), payload.bytes.size()));
    out.putBytes(payload.bytes.data(), payload.bytes.size());
    // The explicit move is needed because a member of a local object is not moved by itself on
    // return.
    return std::move(out.bytes);
}

NavLoadStatus NavMesh::deserialize(std::span<const std::uint8_t> bytes, std::uint64_t expectedHash) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 4) != 0)
        return NavLoadStatus::Corrupt;
    // These 28 bytes are known to be there, and the four fields use exactly that many, so the
    // results of get() need no check.
    Reader head(bytes.data() + 4, kHeaderSize - 4);
    std::uint32_t version = 0;
    std::uint64_t hash = 0, payloadSize = 0, sum = 0;
    head.get(version);
    head.get(hash);
    head.get(payloadSize);
    head.get(sum);
    // Tested before the checksum, so that a file from another format or another input counts as
    // outdated, not damaged.
    if (version != kFormatVersion || hash != expectedHash)
        return NavLoadStatus::Stale;
    const std::uint8_t* payload = bytes.data() + kHeaderSize;
    // The size must be compared first: checksum() reads payloadSize bytes, and only equality keeps
    // it inside the buffer.
    if (payloadSize != bytes.size() - kHeaderSize || checksum(payload, payloadSize) != sum)
        return NavLoadStatus::Corrupt;

    Reader in(payload, payloadSize);
    NavBuildSettings s;
    NavBounds bounds;
    dtNavMeshParams params{};
    std::uint32_t tileCount = 0;
    bool fields = true;
    // Once one read fails, fields stays false and the rest are skipped. The result is tested
    // further down, before any of the values is used.
    forEachNavSetting(s, [&](const char*, auto& value) { fields = fields && in.get(value); });
    fields = fields && in.get(bounds.min) && in.get(bounds.max) && in.get(params) && in.get(tileCount);
    // A tiny tile or a far-off origin would make every query walk a vast grid of tile cells.
    const bool sane = std::isfinite(params.orig[0]) && std::isfinite(params.orig[1]) &&
                      std::isfinite(params.orig[2]) && params.tileWidth >= 1.0f && params.tileWidth <= 1e5f &&
                      params.tileHeight == params.tileWidth && std::isfinite(s.agentRadius) &&
                      std::isfinite(s.agentHeight) && std::isfinite(s.stepHeight) &&
                      std::isfinite(s.cellSize) && s.agentRadius >= 0.0f && s.agentRadius < 100.0f &&
                      s.agentHeight > 0.0f && s.agentHeight < 100.0f && s.cellSize > 0.0f;
    // The bake splits Detour's 22 reference bits between tiles (at most 12 bits) and polygons.
    auto bits = [](int v) {
        // Gives the exponent of an exact power of two and -1 for anything else: 1024 gives 10,
        // while 1000 and 0 give -1.
        int b = 0;
        while (b < 31 && (1 << b) < v)
            ++b;
        return (1 << b) == v ? b : -1;
    };
    const int tileBits = bits(params.maxTiles), polyBits = bits(params.maxPolys);
    // 4096 tiles and 1024 polygons pass with 12 + 10 bits, and so do 64 and 65536 with 6 + 16.
    const bool addressable = tileBits >= 0 && tileBits <= 12 && polyBits >= 0 && tileBits + polyBits == 22 &&
                             tileCount <= std::uint32_t(params.maxTiles);
    // The reference split matters only when there are tiles; an empty mesh never hands its
    // parameters to Detour.
    if (!fields || !sane || (tileCount > 0 && !addressable))
        return NavLoadStatus::Corrupt;

    DetourMeshPtr mesh(tileCount > 0 ? dtAllocNavMesh() : nullptr);
    if (tileCount > 0 && (!mesh || dtStatusFailed(mesh->init(&params))))
        return NavLoadStatus::Corrupt;
    int polygons = 0;
    for (std::uint32_t t = 0; t < tileCount; ++t) {
        std::uint32_t size = 0;
        const std::uint8_t* data = in.get(size) ? in.take(size) : nullptr;
        bool staleVersion = false;
        // data is null when the size or the bytes themselves run past the payload, which counts as
        // Corrupt because staleVersion is still false.
        if (!data || !validTile(data, size, params, staleVersion))
            return staleVersion ? NavLoadStatus::Stale : NavLoadStatus::Corrupt;
        // Allocated with Detour's own allocator, because DT_TILE_FREE_DATA makes the mesh release
        // it with dtFree.
        auto* copy = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        if (!copy)
            return NavLoadStatus::Corrupt;
        std::memcpy(copy, data, size);
        // The mesh owns the copy only once addTile succeeds, so it is freed here on failure, for
        // example when the cell already holds a tile.
        if (dtStatusFailed(mesh->addTile(copy, static_cast<int>(size), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(copy);
            return NavLoadStatus::Corrupt;
        }
        const auto* header = reinterpret_cast<const dtMeshHeader*>(copy);
        polygons += header->polyCount;
        // The bounds are taken from the tiles themselves; queries clip their boxes to them.
        const Vec3 tileMin = fromDt(header->bmin), tileMax = fromDt(header->bmax);
        // The first tile replaces the bounds read from the payload; later ones widen them.
        bounds.min = t == 0 ? tileMin : glm::min(bounds.min, tileMin);
        bounds.max = t == 0 ? tileMax : glm::max(bounds.max, tileMax);
    }
    // Left-over bytes mean that the tile count does not fit the payload.
    if (!in.atEnd())
        return NavLoadStatus::Corrupt;

    const NavBuildSettings previousSettings = impl_->settings;
    impl_->settings = s;
    // install() runs with the loaded settings in place; if it refuses the mesh, the former ones
    // are put back.
    if (!impl_->install(tileCount > 0 ? std::move(mesh) : nullptr)) {
        impl_->settings = previousSettings;
        return NavLoadStatus::Corrupt;
    }
    // Without tiles the loaded parameters and bounds are not taken over, since nothing has checked
    // them against real data.
    if (tileCount > 0)
        impl_->params = params;
    impl_->bounds = tileCount > 0 ? bounds : NavBounds{};
    impl_->polygons = polygons;
    impl_->inputHash = hash;
    return NavLoadStatus::Ok;
}

} // namespace engine
