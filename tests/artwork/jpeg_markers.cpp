/*
 * Walks the header segments of a JPEG from the SOI marker to the start of the scan and collects
 * what the frame headers say, without decoding a pixel. The first thing it can't follow ends the
 * walk with error set and the fields read so far left in place, so error is to be looked at first.
 * The helpers check no bounds themselves.
 */
#include "tests/artwork/jpeg_markers.h"

namespace {

int byteAt(const QByteArray& data, qsizetype i) {
    // Where char is signed, 0xFF would otherwise come out as -1 and match no marker.
    return static_cast<unsigned char>(data[i]);
}

int word(const QByteArray& data, qsizetype i) {
    // Big-endian, as JPEG stores its numbers: 01 A6 is 422.
    return byteAt(data, i) << 8 | byteAt(data, i + 1);
}

bool isFrameMarker(int marker) {
    // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

} // namespace

JpegMarkers readJpegMarkers(const QByteArray& data) {
    JpegMarkers m;
    if (data.size() < 4 || byteAt(data, 0) != 0xFF || byteAt(data, 1) != 0xD8) {
        m.error = QStringLiteral("no SOI marker");
        return m;
    }
    qsizetype pos = 2;
    bool first = true;
    while (true) {
        if (pos + 4 > data.size()) {
            m.error = QStringLiteral("file ends before the scan");
            return m;
        }
        if (byteAt(data, pos) != 0xFF) {
            m.error = QStringLiteral("segment does not start with 0xFF at %1").arg(pos);
            return m;
        }
        const int marker = byteAt(data, pos + 1);
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        // The length counts its own two bytes but not the marker, hence the least value of 2 and
        // the step of 2 + length.
        const int length = word(data, pos + 2);
        const qsizetype body = pos + 4;
        if (length < 2 || pos + 2 + length > data.size()) {
            m.error = QStringLiteral("segment 0x%1 overruns the file").arg(marker, 0, 16);
            return m;
        }
        if (first)
            m.jfifFirst =
                marker == 0xE0 && length >= 16 && data.mid(body, 5) == QByteArray("JFIF\0", 5);
        first = false;
        if (isFrameMarker(marker)) {
            m.frameMarkers.append(marker);
            m.precision = byteAt(data, body);
            m.height = word(data, body + 1);
            m.width = word(data, body + 3);
            const int count = byteAt(data, body + 5);
            // Three components need 8 + 3 * 3 = 17.
            if (length != 8 + 3 * count) {
                m.error = QStringLiteral("frame header length does not match its components");
                return m;
            }
            for (int c = 0; c < count; ++c) {
                // Each component takes three bytes; a sampling byte of 0x21 means 2 across and 1
                // down.
                const qsizetype at = body + 6 + 3 * c;
                m.components.append(
                    {byteAt(data, at), byteAt(data, at + 1) >> 4, byteAt(data, at + 1) & 0x0F});
            }
        }
        if (marker == 0xDA) // start of scan: the headers are done
            return m;
        pos += 2 + length;
    }
}
