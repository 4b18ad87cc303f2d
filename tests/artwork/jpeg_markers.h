#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the header segments of a JPEG file say, up to the start of the scan.
struct JpegComponent {
    int id = 0;
    int horizontalSampling = 0;
    int verticalSampling = 0;
};

struct JpegMarkers {
    QString error;           // empty when the segments could be walked to the scan
    bool jfifFirst = false;  // the first segment after SOI is an APP0 "JFIF" header
    QList<int> frameMarkers; // every SOFn marker seen (0xC0 is baseline)
    int precision = 0;
    int width = 0;
    int height = 0;
    QList<JpegComponent> components;
};

JpegMarkers readJpegMarkers(const QByteArray& data);
