#pragma once
// The harbour scene's sky: thin moonlit clouds that drift and change shape
// slowly, in a loop whose last frame leads into its first.

#include "qvvideo_theora.h"

QvVideoPainter QvCloudsPainter(const QvVideoOptions& options);
