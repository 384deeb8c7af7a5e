/*
 * Buffer keeps its channels in one block of memory and hands out a pointer to the start of each;
 * setMaxSize lays that block out, and setCurrentSize then varies only the counts that callers see.
 * BufferView copies such pointers, shifted by an offset, into its own array, so code can work on
 * part of a block without moving samples. A view stays usable only while the memory behind it
 * does, so views taken before another setMaxSize must be made again.
 */
#pragma once

// Multichannel sample storage (Buffer) and a non-owning window onto any set of channel
// pointers (BufferView). Neither allocates after Buffer::setMaxSize.

#include <algorithm>
#include <array>
#include <cassert>
#include <type_traits>
#include <vector>

namespace tdsp
{
template <typename T>
class Buffer
{
public:
    Buffer() = default;
    Buffer (int numChannels, int numSamples) { setMaxSize (numChannels, numSamples); }

    /** Allocates room for the given size, zeroed; the current size becomes the maximum. */
    void setMaxSize (int numChannels, int numSamples)
    {
        maxChannels = std::max (0, numChannels);
        maxSamples = std::max (0, numSamples);
        // Channels lie one after another at a stride of maxSamples: 2 channels of 512 samples take
        // 1024 elements, with channel 1 starting at element 512.
        data.assign ((size_t) maxChannels * (size_t) maxSamples, T {});
        channelPointers.resize ((size_t) maxChannels);
        // The pointers are computed after the assignment above because it may move the storage.
        for (int ch = 0; ch < maxChannels; ++ch)
            channelPointers[(size_t) ch] = data.data() + (size_t) ch * (size_t) maxSamples;
        currentChannels = maxChannels;
        currentSamples = maxSamples;
    }

    /** Changes the size in use without allocating; clamped to the maximum. */
    void setCurrentSize (int numChannels, int numSamples) noexcept
    {
        // The stride stays at the maximum, so the channel pointers and the samples remain as they
        // are. With a maximum of 512, a request for 600 gives 512. Growing again after shrinking
        // brings back whatever the samples held, not zeros.
        currentChannels = std::clamp (numChannels, 0, maxChannels);
        currentSamples = std::clamp (numSamples, 0, maxSamples);
    }

    int getNumChannels() const noexcept { return currentChannels; }
    int getNumSamples() const noexcept { return currentSamples; }
    int getMaxNumSamples() const noexcept { return maxSamples; }

    // The channel index is not checked; it must lie below the maximum channel count.
    T* getWritePointer (int channel) noexcept { return channelPointers[(size_t) channel]; }
    const T* getReadPointer (int channel) const noexcept { return channelPointers[(size_t) channel]; }
    T* const* getArrayOfWritePointers() noexcept { return channelPointers.data(); }
    const T* const* getArrayOfReadPointers() const noexcept { return const_cast<const T* const*> (channelPointers.data()); }

    /** Zeroes the samples in use. */
    void clear() noexcept
    {
        // Samples past the current size keep their contents.
        for (int ch = 0; ch < currentChannels; ++ch)
            std::fill_n (channelPointers[(size_t) ch], currentSamples, T {});
    }

private:
    std::vector<T> data;
    std::vector<T*> channelPointers;
    int maxChannels = 0, maxSamples = 0, currentChannels = 0, currentSamples = 0;
};

/** A window of channels and samples over memory owned elsewhere. T may be const. */
template <typename T>
class BufferView
{
public:
    // Channels beyond this count are left out of a view: one made over 20 channels reports 16.
    static constexpr int maxNumChannels = 16;
    using SampleType = std::remove_const_t<T>;

    // The offset moves the start of every channel, and numSamples counts from there, so offset
    // plus numSamples must stay within the memory behind the pointers.
    BufferView (T* const* channelData, int numChannels, int numSamples, int sampleOffset = 0) noexcept
        : channels (std::clamp (numChannels, 0, maxNumChannels)), samples (std::max (0, numSamples))
    {
        for (int ch = 0; ch < channels; ++ch)
            pointers[(size_t) ch] = channelData[ch] + sampleOffset;
    }

    /** A one-channel view. */
    BufferView (T* channelData, int numSamples) noexcept
        : channels (1), samples (std::max (0, numSamples))
    {
        pointers[0] = channelData;
    }

    // A negative numSamples means everything after the offset: 512 samples in use with an offset
    // of 128 give a view of 384.
    BufferView (Buffer<SampleType>& buffer, int sampleOffset = 0, int numSamples = -1) noexcept
        : BufferView (buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                      numSamples < 0 ? buffer.getNumSamples() - sampleOffset : numSamples, sampleOffset)
    {
    }

    // The defaulted U makes the condition depend on this template, so for a non-const T the
    // constructor drops out of overload resolution; a const Buffer therefore yields only read-only
    // views.
    template <typename U = T, typename = std::enable_if_t<std::is_const_v<U>>>
    BufferView (const Buffer<SampleType>& buffer, int sampleOffset = 0, int numSamples = -1) noexcept
        : BufferView (buffer.getArrayOfReadPointers(), buffer.getNumChannels(),
                      numSamples < 0 ? buffer.getNumSamples() - sampleOffset : numSamples, sampleOffset)
    {
    }

    /** A read-only view of a writable one. */
    template <typename U = T, typename = std::enable_if_t<std::is_const_v<U>>>
    BufferView (const BufferView<SampleType>& other) noexcept : channels (other.getNumChannels()), samples (other.getNumSamples())
    {
        for (int ch = 0; ch < channels; ++ch)
            pointers[(size_t) ch] = other.getReadPointer (ch);
    }

    /** Any container with getArrayOfWritePointers(), getNumChannels() and getNumSamples(),
        such as the framework's audio buffer. */
    template <typename Container,
              typename = decltype (std::declval<Container&>().getArrayOfWritePointers()),
              typename = std::enable_if_t<! std::is_same_v<std::decay_t<Container>, Buffer<SampleType>>>>
    BufferView (Container& container, int sampleOffset = 0, int numSamples = -1) noexcept
        : BufferView (container.getArrayOfWritePointers(), (int) container.getNumChannels(),
                      numSamples < 0 ? (int) container.getNumSamples() - sampleOffset : numSamples, sampleOffset)
    {
    }

    int getNumChannels() const noexcept { return channels; }
    int getNumSamples() const noexcept { return samples; }

    // Constness of the view does not extend to the samples: a const BufferView<float> still gives
    // write access.
    T* getWritePointer (int channel) const noexcept { return pointers[(size_t) channel]; }
    const SampleType* getReadPointer (int channel) const noexcept { return pointers[(size_t) channel]; }
    // The array belongs to the view, so the result must not outlive it.
    T* const* getArrayOfWritePointers() const noexcept { return pointers.data(); }

private:
    std::array<T*, maxNumChannels> pointers {};
    int channels = 0, samples = 0;
};

} // namespace tdsp
