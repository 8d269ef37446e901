#include "sua/media/codec.h"

namespace sua::media {

std::unique_ptr<Codec> make_codec(CodecKind kind) {
    switch (kind) {
        case CodecKind::Pcmu: return make_g711_codec(true);
        case CodecKind::Pcma: return make_g711_codec(false);
        case CodecKind::G729: return make_g729_codec();
    }
    return nullptr;
}

}  // namespace sua::media
