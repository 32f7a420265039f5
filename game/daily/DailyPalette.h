#pragma once

// A background that takes the daily run's seeded colour (the background colour manager on "Main"). The
// daily level draws an index from 0 to paletteSize() - 1 as the first draw of the run.
class DailyPalette {
public:
    virtual ~DailyPalette() = default;
    // Length of the classic background palette (the draw's range).
    virtual int paletteSize() const = 0;
    virtual void setColorIndex(int index) = 0;
};
