#pragma once

#include <JuceHeader.h>

namespace qv
{
/** Pictures whose pixels live in a memory mapping of their own, given back to the system the moment the
    last reference goes. The window's film strips and their scaled copies, a quarter of a gigabyte in a
    thousand pictures, are made on worker threads: from the heap, once freed they stay resident in the
    workers' allocator arenas, which keep a free top below a trim threshold that freed large pictures
    raise (and malloc_trim leaves alone); the full-canvas pictures would stay in the main arena between
    longer-lived blocks. Mapped, nothing of them outlives the image cache, with no trimming of the
    host's heap. Drawn and read like software images. */
class MappedImageType : public juce::ImageType
{
public:
    juce::ImagePixelData::Ptr create (juce::Image::PixelFormat, int width, int height, bool clearImage) const override;
    int getTypeID() const override;
};

/** The picture with its pixels in a mapping of their own: itself when they already are, else a copy. */
juce::Image toMappedImage (const juce::Image& image);
} // namespace qv
