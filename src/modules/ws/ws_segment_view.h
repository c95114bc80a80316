// Drawing the WS text display on a page: the segments' words in their colours (plain
// white, G-check stretches yellow, S-check stretches red), the round "G"/"S" marker in
// front of each marked stretch, and the selected stretch filled blue.
#pragma once
#include "modules/ws/ws_segment_rules.h"

#include <QFont>

class QPainter;

// Draws the segments with font; selected is the index of the segment to fill blue (-1:
// none). The painter's clipping and transformation are the caller's.
void DrawSegments(QPainter& dc, const CWsSentenceArray& segments, const QFont& font, int selected);
