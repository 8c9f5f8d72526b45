#include "pngwriter_p.h"

#include "dc.h"
#include "filesys.h"
#include "qtpainterdc_p.h"
#include "renderfile.h"

#include <QIODevice>
#include <QPainter>
#include <QImageWriter>
#include <QVector>

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <csignal>
#include <pthread.h>
#include <utility>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace {

// Colours of a palette image being built: an open-addressed table with room
// for twice the most colours, so that a look-up ends at the first free slot.
class CPalette {
public:
    static constexpr int kMaxColors = 256;

    // The colour's index, added when new; -1 once there would be too many.
    int IndexOf(QRgb rgb)
    {
        std::uint32_t slot = Hash(rgb);
        for (;; slot = (slot + 1) & (kSlots - 1)) {
            if (m_index[slot] == 0)
                break;
            if (m_key[slot] == rgb)
                return m_index[slot] - 1;
        }
        if (m_colors.size() == kMaxColors)
            return -1;
        m_colors.push_back(rgb);
        m_key[slot] = rgb;
        m_index[slot] = static_cast<std::uint16_t>(m_colors.size());
        return static_cast<int>(m_colors.size()) - 1;
    }

    const QVector<QRgb>& Colors() const { return m_colors; }

private:
    static constexpr int kSlots = 2 * kMaxColors;
    static std::uint32_t Hash(QRgb rgb) { return (rgb * 2654435761u) >> (32 - 9); }
    static_assert(kSlots == 1 << 9);

    QRgb m_key[kSlots] = {};
    std::uint16_t m_index[kSlots] = {}; // index + 1; 0 for a free slot
    QVector<QRgb> m_colors;
};


// Maps a row of cx pixels to their indices in palette, adding the colours
// it has not seen. False when there would be more than 256 colours.
bool PaletteRow(const QRgb* pSrc, int cx, CPalette& palette, uchar* pDst)
{
    // A run of one colour (most of a row is the white page) is looked up
    // once and its indices set at once.
    for (int x = 0; x < cx;) {
        const QRgb rgb = pSrc[x];
        const int nIndex = palette.IndexOf(rgb);
        if (nIndex < 0)
            return false;
        int xEnd = x + 1;
        while (xEnd < cx && pSrc[xEnd] == rgb)
            ++xEnd;
        std::memset(pDst + x, nIndex, static_cast<std::size_t>(xEnd - x));
        x = xEnd;
    }
    return true;
}

// The colours of an image, added to palette; false beyond 256.
bool PaletteOf(const QImage& image, CPalette& palette, std::vector<uchar>& indices)
{
    indices.resize(static_cast<std::size_t>(image.width()));
    for (int y = 0; y < image.height(); ++y)
        if (!PaletteRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)), image.width(), palette, indices.data()))
            return false;
    return true;
}

bool AllOpaque(const QVector<QRgb>& colors)
{
    for (const QRgb rgb : colors)
        if (qAlpha(rgb) != 255)
            return false;
    return true;
}

bool IsPaletteSource(const QImage& image)
{
    return !image.isNull() &&
           (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32);
}


// Compression of the rows: zlib's level 9 with its largest state and the
// filtered strategy (short matches are left as literals), which packs a
// drawing's unfiltered palette rows about a tenth smaller than level 6, at
// five to six times the time; that time is spread over the machine's cores
// (below). Its search is tuned to drawings: a hash chain of a drawing is
// mostly white pixels, one candidate each, and level 9's 4096 candidates
// do not reach back to the line of text above in a picture 430 pixels wide
// (a dozen rows up). 5200 do, and the 1000-key tree's file is 5 % smaller;
// lazy matching stopped at 32 bytes and the search quartered past a match
// of 4 keep the time level 9's.
constexpr int kDeflateLevel = 9;
constexpr int kDeflateMemLevel = 9;
constexpr int kDeflateStrategy = Z_FILTERED;
constexpr int kDeflateGoodLength = 4;
constexpr int kDeflateLazyLength = 32;
constexpr int kDeflateNiceLength = 258;
constexpr int kDeflateChain = 5200;
// The zlib stream's header for that level: 32 kB window, deflate, the
// "maximum compression" level flag, no dictionary (0x78DA is a multiple of
// 31, as the header's check requires).
constexpr uchar kZlibHeader[2] = {0x78, 0xDA};
// The window deflate may look back in: each segment is primed with as much
// of the rows before it.
constexpr std::size_t kWindowBytes = std::size_t(32) << 10;
// The rows are compressed in segments of this many bytes, each on its own
// (pigz's way): every segment but the last ends on a byte boundary with an
// empty stored block (a sync flush), so the pieces joined make one deflate
// stream, and each looks back into the rows before it as if the stream had
// been compressed in one go. Each costs a hundred bytes or so over one
// stream (its blocks start their codes anew): 4 kB for the 1000-key tree's
// 35 segments, which its last compresses in a sixth of the time of one of a
// megabyte. The segments are fixed by the rows, not by the cores: the file
// is the same on every machine.
constexpr std::size_t kSegmentBytes = std::size_t(256) << 10;
// The threads that compress segments while the rows are drawn, at most.
constexpr std::size_t kMaxWorkers = 16;
// Segments under way at once beyond one per worker: the memory taken stays
// bounded (half a megabyte or so a segment) however tall the picture.
constexpr std::size_t kQueuedBeyondWorkers = 2;
// A worker's stack: zlib's deflate needs a few kilobytes of it.
constexpr std::size_t kWorkerStackBytes = std::size_t(256) << 10;
// The compressed bytes gathered before they go out as one IDAT chunk.
constexpr std::size_t kChunkBytes = std::size_t(1) << 16;

// One segment of the rows: the window before it, its own bytes, and once
// compressed, its deflate blocks and its bytes' Adler-32.
struct CDeflateSegment {
    std::vector<uchar> in; // nPrimed bytes of window, then the segment's
    std::size_t nPrimed = 0;
    bool bLast = false;
    std::size_t nBytes = 0; // the segment's own, once compressed (in is let go then)
    std::vector<uchar> out;
    uLong nAdler = 0;
    bool bQueued = false; // handed to the workers
    bool bDone = false; // compressed, by a worker or by the writer
    bool bFailed = false; // a worker could not (memory): the writer tries again
};

// Compresses seg with z (a raw deflate stream, reset here): its blocks in
// out, its Adler-32. False when memory ran out.
bool CompressSegment(CDeflateSegment& seg, z_stream& z) noexcept
{
    try {
        if (deflateReset(&z) != Z_OK ||
            deflateTune(&z, kDeflateGoodLength, kDeflateLazyLength, kDeflateNiceLength, kDeflateChain) != Z_OK)
            return false; // (a reset takes the level's own search again)
        if (seg.nPrimed > 0 && deflateSetDictionary(&z, seg.in.data(), static_cast<uInt>(seg.nPrimed)) != Z_OK)
            return false;
        const std::size_t nBytes = seg.in.size() - seg.nPrimed;
        // A drawing packs twenty times or more; the buffer grows when not.
        seg.out.resize(nBytes / 16 + 64);
        z.next_in = seg.in.data() + seg.nPrimed;
        z.avail_in = static_cast<uInt>(nBytes);
        z.next_out = seg.out.data();
        z.avail_out = static_cast<uInt>(seg.out.size());
        const int nFlush = seg.bLast ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            const int nResult = deflate(&z, nFlush);
            if (nResult == Z_STREAM_END || (nResult == Z_OK && !seg.bLast && z.avail_in == 0 && z.avail_out > 0))
                break;
            if (nResult != Z_OK && nResult != Z_BUF_ERROR)
                return false;
            if (z.avail_out == 0) {
                const std::size_t nUsed = seg.out.size();
                seg.out.resize(nUsed * 2);
                z.next_out = seg.out.data() + nUsed;
                z.avail_out = static_cast<uInt>(seg.out.size() - nUsed);
            } else if (nResult == Z_BUF_ERROR) {
                return false; // no progress with room to write: should not happen
            }
        }
        seg.out.resize(seg.out.size() - z.avail_out);
        seg.nAdler = adler32_z(adler32_z(0L, Z_NULL, 0), seg.in.data() + seg.nPrimed, nBytes);
        seg.nBytes = nBytes;
        std::vector<uchar>().swap(seg.in);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// A raw deflate stream at the rows' settings; false when zlib had no memory.
bool InitRawDeflate(z_stream& z)
{
    z = z_stream{};
    return deflateInit2(&z, kDeflateLevel, Z_DEFLATED, -15, kDeflateMemLevel, kDeflateStrategy) == Z_OK;
}

// The rows of a PNG image as one zlib stream, compressed segment by segment
// on worker threads while the caller draws the next rows, and handed out in
// order on the caller's thread. Without workers (none could be started, or
// one core), and for a segment a worker had no memory for, the caller
// compresses it itself. The workers touch nothing but their segments.
class CSegmentedDeflate {
public:
    // Receives the stream's bytes in order; false stops the stream.
    using Emit = std::function<bool(const uchar* p, std::size_t n)>;

    CSegmentedDeflate() = default;
    CSegmentedDeflate(const CSegmentedDeflate&) = delete;
    CSegmentedDeflate& operator=(const CSegmentedDeflate&) = delete;
    ~CSegmentedDeflate()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStopping = true;
        }
        m_work.notify_all();
        for (const pthread_t worker : m_workers)
            pthread_join(worker, nullptr);
        if (m_bOwnStream)
            deflateEnd(&m_z);
    }

    // False when memory ran out.
    bool Begin(Emit take)
    {
        m_emit = std::move(take);
        try {
            m_current = std::make_unique<CDeflateSegment>();
            m_current->in.reserve(kSegmentBytes);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return m_emit(kZlibHeader, sizeof kZlibHeader);
    }

    bool Put(const uchar* p, std::size_t n)
    {
        try {
            while (n > 0) {
                CDeflateSegment& seg = *m_current;
                const std::size_t nTake = std::min(n, kSegmentBytes - (seg.in.size() - seg.nPrimed));
                seg.in.insert(seg.in.end(), p, p + nTake);
                p += nTake;
                n -= nTake;
                if (seg.in.size() - seg.nPrimed == kSegmentBytes && !Submit(false))
                    return false;
            }
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    // The last segment, every segment's blocks out in order, then the
    // stream's Adler-32.
    bool End()
    {
        try {
            if (!Submit(true))
                return false;
            while (!m_pending.empty())
                if (!EmitFirst())
                    return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
        const uchar adler[4] = {static_cast<uchar>(m_nAdler >> 24), static_cast<uchar>(m_nAdler >> 16),
                                static_cast<uchar>(m_nAdler >> 8), static_cast<uchar>(m_nAdler)};
        return m_emit(adler, sizeof adler);
    }

private:
    // Hands the current segment on and starts the next, primed with the
    // window before it; emits what is ready, and waits for the oldest
    // segment while too many are under way.
    bool Submit(bool bLast)
    {
        m_current->bLast = bLast;
        std::unique_ptr<CDeflateSegment> pNext;
        if (!bLast) {
            pNext = std::make_unique<CDeflateSegment>();
            const std::vector<uchar>& in = m_current->in;
            const std::size_t nPrimed = std::min(kWindowBytes, in.size());
            pNext->in.reserve(nPrimed + kSegmentBytes);
            pNext->in.assign(in.end() - static_cast<std::ptrdiff_t>(nPrimed), in.end());
            pNext->nPrimed = nPrimed;
        }
        CDeflateSegment* pSeg = m_current.get();
        m_pending.push_back(std::move(m_current));
        m_current = std::move(pNext);
        // A picture of one segment is compressed here: a thread would cost
        // more than it spares.
        if (!(bLast && m_workers.empty()) && m_pending.size() > m_workers.size())
            StartWorker();
        if (!m_workers.empty()) {
            pSeg->bQueued = true;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_queue.push_back(pSeg);
            }
            m_work.notify_one();
        }
        const std::size_t nMaxPending = m_workers.size() + kQueuedBeyondWorkers;
        while (!m_pending.empty() &&
               (!m_pending.front()->bQueued || m_pending.size() > nMaxPending || IsDone(*m_pending.front())))
            if (!EmitFirst())
                return false;
        return true;
    }

    bool IsDone(const CDeflateSegment& seg)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return seg.bDone;
    }

    // Compresses seg here, with a stream of the caller's own.
    bool CompressHere(CDeflateSegment& seg)
    {
        if (!m_bOwnStream) {
            if (!InitRawDeflate(m_z))
                return false;
            m_bOwnStream = true;
        }
        return CompressSegment(seg, m_z);
    }

    // The oldest segment, compressed (here when there is no worker or a
    // worker could not), out to the stream. While it is under way, the
    // caller compresses the segments no worker has taken yet, from the
    // oldest: on a busy machine the workers may get less of it than the
    // caller, which would otherwise wait.
    bool EmitFirst()
    {
        CDeflateSegment& seg = *m_pending.front();
        bool bFailed = true;
        if (seg.bQueued) {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!seg.bDone && !m_queue.empty()) {
                CDeflateSegment* pWaiting = m_queue.front();
                m_queue.pop_front();
                lock.unlock();
                const bool bOk = CompressHere(*pWaiting);
                lock.lock();
                pWaiting->bFailed = !bOk;
                pWaiting->bDone = true;
            }
            m_done.wait(lock, [&] { return seg.bDone; });
            bFailed = seg.bFailed;
        }
        if (bFailed && !CompressHere(seg))
            return false;
        m_nAdler = adler32_combine(m_nAdler, seg.nAdler, static_cast<z_off_t>(seg.nBytes));
        const bool bOk = m_emit(seg.out.data(), seg.out.size());
        m_pending.pop_front();
        return bOk;
    }

    // One more worker, while there are fewer than the cores (one of them
    // is the caller's, which draws meanwhile) and kMaxWorkers, and one
    // could be started. Their stacks are small (deflate keeps its state on
    // the heap), so that they take little of an address-space limit, and
    // the signals that end the program stay with the threads that were
    // there before.
    void StartWorker()
    {
        const std::size_t nMaxWorkers = std::min<std::size_t>(std::thread::hardware_concurrency(), kMaxWorkers);
        if (m_bNoMoreWorkers || m_workers.size() >= nMaxWorkers) {
            m_bNoMoreWorkers = true;
            return;
        }
        if (m_workers.capacity() == 0)
            m_workers.reserve(kMaxWorkers); // joined in the destructor: pushing may not throw
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) {
            m_bNoMoreWorkers = true;
            return;
        }
        sigset_t all;
        sigset_t saved;
        sigfillset(&all);
        for (const int nSignal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP})
            sigdelset(&all, nSignal); // a fault's signal cannot be held off
        pthread_t worker;
        bool bStarted = false;
        if (pthread_attr_setstacksize(&attr, kWorkerStackBytes) == 0 &&
            pthread_sigmask(SIG_BLOCK, &all, &saved) == 0) {
            bStarted = pthread_create(&worker, &attr, &CSegmentedDeflate::WorkerMain, this) == 0;
            pthread_sigmask(SIG_SETMASK, &saved, nullptr);
        }
        pthread_attr_destroy(&attr);
        if (bStarted)
            m_workers.push_back(worker);
        else
            m_bNoMoreWorkers = true; // no more threads (or memory for them): the rest is done with fewer
    }

    static void* WorkerMain(void* pThis)
    {
        static_cast<CSegmentedDeflate*>(pThis)->Work();
        return nullptr;
    }

    void Work() noexcept
    {
        z_stream z;
        const bool bStream = InitRawDeflate(z);
        for (;;) {
            CDeflateSegment* pSeg = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_work.wait(lock, [&] { return m_bStopping || !m_queue.empty(); });
                if (m_bStopping)
                    break; // what is left is no longer wanted
                pSeg = m_queue.front();
                m_queue.pop_front();
            }
            const bool bOk = bStream && CompressSegment(*pSeg, z);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                pSeg->bFailed = !bOk;
                pSeg->bDone = true;
            }
            m_done.notify_all();
        }
        if (bStream)
            deflateEnd(&z);
    }

    Emit m_emit;
    std::unique_ptr<CDeflateSegment> m_current;
    std::deque<std::unique_ptr<CDeflateSegment>> m_pending; // handed on, not yet out, oldest first
    uLong m_nAdler = 1; // of the bytes out so far
    z_stream m_z{}; // the caller's own, made when first needed
    bool m_bOwnStream = false;
    bool m_bNoMoreWorkers = false;

    std::mutex m_mutex; // guards m_queue, m_bStopping and the segments' bDone and bFailed
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<CDeflateSegment*> m_queue; // waiting for a worker
    bool m_bStopping = false;
    std::vector<pthread_t> m_workers; // reserved before the first is started
};

void PutBigEndian(std::vector<uchar>& out, std::uint32_t n)
{
    out.push_back(static_cast<uchar>(n >> 24));
    out.push_back(static_cast<uchar>(n >> 16));
    out.push_back(static_cast<uchar>(n >> 8));
    out.push_back(static_cast<uchar>(n));
}

// Writes a chunk: its length, type, data and the CRC of type and data.
bool WriteChunk(QIODevice* pDevice, const char* pszType, const uchar* pData, std::size_t nSize)
{
    std::vector<uchar> head;
    PutBigEndian(head, static_cast<std::uint32_t>(nSize));
    head.insert(head.end(), pszType, pszType + 4);
    uLong nCrc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(pszType), 4);
    if (nSize > 0)
        nCrc = crc32(nCrc, pData, static_cast<uInt>(nSize));
    std::vector<uchar> tail;
    PutBigEndian(tail, static_cast<std::uint32_t>(nCrc));
    const auto write = [pDevice](const uchar* p, std::size_t n) {
        return pDevice->write(reinterpret_cast<const char*>(p), static_cast<qint64>(n)) == static_cast<qint64>(n);
    };
    return write(head.data(), head.size()) && (nSize == 0 || write(pData, nSize)) && write(tail.data(), tail.size());
}

// The compressed rows of a picture while its colours are still being found
// (the palette comes before them in the file): in memory up to a bound,
// then, once they outgrow it, all of them in an unnamed temporary file, so
// that the picture is drawn once and its memory stays bounded however tall
// it is. Every write and read of the file is checked; its errno is kept.
class CHeldRows {
public:
    CHeldRows(std::size_t nMaxInMemory, AfxPngSpillOpener openSpill)
        : m_nMaxInMemory(nMaxInMemory), m_openSpill(std::move(openSpill))
    {
    }
    CHeldRows(const CHeldRows&) = delete;
    CHeldRows& operator=(const CHeldRows&) = delete;
    ~CHeldRows()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // 0, or the errno of what failed (ENOMEM when memory ran out).
    int Error() const { return m_nErrno; }

    bool Append(const uchar* p, std::size_t n)
    {
        if (m_nErrno != 0)
            return false;
        if (m_fd < 0 && m_memory.size() + n > m_nMaxInMemory && !Spill())
            return false;
        if (m_fd >= 0)
            return WriteAll(p, n);
        try {
            m_memory.insert(m_memory.end(), p, p + n);
        } catch (const std::bad_alloc&) {
            return Failed(ENOMEM);
        }
        return true;
    }

    // The rows out to pDevice: as one IDAT chunk when they were held in
    // memory, else read back in IDAT chunks of nChunkBytes.
    bool WriteOut(QIODevice* pDevice, std::size_t nChunkBytes)
    {
        if (m_nErrno != 0)
            return false;
        if (m_fd < 0)
            return WriteChunk(pDevice, "IDAT", m_memory.data(), m_memory.size()) || Failed(EIO);
        try {
            m_memory.resize(nChunkBytes);
        } catch (const std::bad_alloc&) {
            return Failed(ENOMEM);
        }
        for (off_t at = 0; at < m_nSpilled;) {
            const std::size_t nWant = static_cast<std::size_t>(std::min<off_t>(m_nSpilled - at, static_cast<off_t>(nChunkBytes)));
            std::size_t nRead = 0;
            while (nRead < nWant) {
                const ssize_t nGot = ::pread(m_fd, m_memory.data() + nRead, nWant - nRead, at + static_cast<off_t>(nRead));
                if (nGot < 0 && errno == EINTR)
                    continue;
                if (nGot <= 0)
                    return Failed(nGot < 0 ? errno : EIO); // the file shrank under us
                nRead += static_cast<std::size_t>(nGot);
            }
            if (!WriteChunk(pDevice, "IDAT", m_memory.data(), nWant))
                return Failed(EIO);
            at += static_cast<off_t>(nWant);
        }
        return true;
    }

private:
    bool Failed(int nErrno)
    {
        if (m_nErrno == 0)
            m_nErrno = nErrno;
        return false;
    }

    // The file opened and what memory held written to it, then let go.
    bool Spill()
    {
        errno = 0;
        m_fd = m_openSpill ? m_openSpill() : -1;
        if (m_fd < 0)
            return Failed(errno != 0 ? errno : EIO);
        const bool bOk = WriteAll(m_memory.data(), m_memory.size());
        std::vector<uchar>().swap(m_memory);
        return bOk;
    }

    bool WriteAll(const uchar* p, std::size_t n)
    {
        if (const int nErrno = AfxWriteDescriptor(m_fd, p, n))
            return Failed(nErrno);
        m_nSpilled += static_cast<off_t>(n);
        return true;
    }

    std::size_t m_nMaxInMemory;
    AfxPngSpillOpener m_openSpill;
    std::vector<uchar> m_memory;
    int m_fd = -1;
    off_t m_nSpilled = 0;
    int m_nErrno = 0;
};

// A PNG file written as its rows come, top to bottom: the header (and the
// palette of a palette image) first, the rows compressed as they are put
// (CSegmentedDeflate) and written out in IDAT chunks of kChunkBytes, so
// that no more than a few segments and a chunk are ever held, however tall
// the picture; or held whole, to go out later as one IDAT chunk. Rows are unfiltered: a drawing's rows repeat their
// neighbours' runs, which the compression finds without a filter (the
// filters only made the files larger). False from a call when memory ran
// out or the device refused; the file is then of no use.
class CPngStream {
public:
    // Starts the rows of a palette image (8 bits a pixel) or, without
    // bPalette, of an 8-bit RGB image cx pixels wide, their IDAT chunks
    // going to pDevice, or their compressed bytes to *pHeld when given.
    bool BeginRows(QIODevice* pDevice, CHeldRows* pHeld, int cx, bool bPalette)
    {
        m_pDevice = pDevice;
        m_pHeld = pHeld;
        m_cx = cx;
        try {
            m_row.assign(static_cast<std::size_t>(cx) * (bPalette ? 1 : 3) + 1, 0);
            m_out.reserve(kChunkBytes);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return m_deflate.Begin([this](const uchar* p, std::size_t n) { return Gather(p, n); });
    }

    // What comes before the rows in the file: the signature, the header,
    // the palette of a palette image (pColors), the resolution (dots per
    // metre, none when 0).
    static bool WriteHead(QIODevice* pDevice, int cx, int cy, const QVector<QRgb>* pColors, int nDpm)
    {
        static const uchar kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        std::vector<uchar> header;
        PutBigEndian(header, static_cast<std::uint32_t>(cx));
        PutBigEndian(header, static_cast<std::uint32_t>(cy));
        // 8 bits, palette or RGB, deflate, the filters of PNG (each row
        // names its own), no interlace.
        header.insert(header.end(), {8, static_cast<uchar>(pColors ? 3 : 2), 0, 0, 0});
        bool bOk = pDevice->write(reinterpret_cast<const char*>(kSignature), 8) == 8 &&
                   WriteChunk(pDevice, "IHDR", header.data(), header.size());
        if (bOk && pColors) {
            std::vector<uchar> palette;
            for (const QRgb rgb : *pColors)
                palette.insert(palette.end(), {static_cast<uchar>(qRed(rgb)), static_cast<uchar>(qGreen(rgb)),
                                               static_cast<uchar>(qBlue(rgb))});
            bOk = WriteChunk(pDevice, "PLTE", palette.data(), palette.size());
        }
        if (bOk && nDpm > 0) {
            std::vector<uchar> physical;
            PutBigEndian(physical, static_cast<std::uint32_t>(nDpm));
            PutBigEndian(physical, static_cast<std::uint32_t>(nDpm));
            physical.push_back(1); // dots per metre
            bOk = WriteChunk(pDevice, "pHYs", physical.data(), physical.size());
        }
        return bOk;
    }

    static bool WriteEnd(QIODevice* pDevice) { return WriteChunk(pDevice, "IEND", nullptr, 0); }

    // A row of a palette image: cx indices.
    bool PutIndices(const uchar* pIndices)
    {
        std::memcpy(m_row.data() + 1, pIndices, static_cast<std::size_t>(m_cx));
        return m_deflate.Put(m_row.data(), m_row.size());
    }

    // A row of an RGB image: cx pixels of a 32-bit image, alpha ignored.
    bool PutPixels(const QRgb* pPixels)
    {
        uchar* p = m_row.data() + 1;
        for (int x = 0; x < m_cx; ++x, p += 3) {
            p[0] = static_cast<uchar>(qRed(pPixels[x]));
            p[1] = static_cast<uchar>(qGreen(pPixels[x]));
            p[2] = static_cast<uchar>(qBlue(pPixels[x]));
        }
        return m_deflate.Put(m_row.data(), m_row.size());
    }

    // After the last row: the rest of the compressed rows.
    bool EndRows() { return m_deflate.End() && Flush(); }

private:
    // Compressed bytes into the chunk being gathered, out when it is full.
    bool Gather(const uchar* p, std::size_t n)
    {
        while (n > 0) {
            const std::size_t nTake = std::min(n, kChunkBytes - m_out.size());
            m_out.insert(m_out.end(), p, p + nTake);
            p += nTake;
            n -= nTake;
            if (m_out.size() == kChunkBytes && !Flush())
                return false;
        }
        return true;
    }

    // The compressed bytes gathered so far, as one IDAT chunk (or held).
    bool Flush()
    {
        if (!m_out.empty() && m_pHeld) {
            if (!m_pHeld->Append(m_out.data(), m_out.size()))
                return false;
        } else if (!m_out.empty() && !WriteChunk(m_pDevice, "IDAT", m_out.data(), m_out.size())) {
            return false;
        }
        m_out.clear();
        return true;
    }

    QIODevice* m_pDevice = nullptr;
    CHeldRows* m_pHeld = nullptr;
    int m_cx = 0;
    std::vector<uchar> m_row; // the filter byte (none), then the row
    std::vector<uchar> m_out; // reserved: never grows beyond kChunkBytes
    CSegmentedDeflate m_deflate; // last: its workers stop before the rest goes
};

// Writes a 32-bit image as PNG through CPngStream: as a palette image when
// colors (every colour of the image, opaque) are given, else in RGB.
bool StreamImage(const QImage& image, const QVector<QRgb>* pColors, CPalette* pPalette, CPngStream& png)
{
    std::vector<uchar> indices(static_cast<std::size_t>(image.width()));
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* pRow = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!pColors) {
            if (!png.PutPixels(pRow))
                return false;
            continue;
        }
        if (!PaletteRow(pRow, image.width(), *pPalette, indices.data()) || !png.PutIndices(indices.data()))
            return false;
    }
    return true;
}

// Between the drawing and the screen backend while one band of rows is
// drawn: moves everything up by the band's top, so that the band lands in an
// image of its own rows, and reports the band as the area being drawn, so
// that what lies outside it is culled. Coordinates are device units.
class CBandBackend : public CDCBackend {
public:
    CBandBackend(CDCBackend* pInner, const RECT& band) : m_pInner(pInner), m_band(band) {}

    void SetPen(const LOGPEN& lp) override { m_pInner->SetPen(lp); }
    void SetBrush(const LOGBRUSH& lb) override { m_pInner->SetBrush(lb); }
    void SetFont(const LOGFONT& lf) override { m_pInner->SetFont(lf); }
    void SetTextAttributes(COLORREF crText, COLORREF crBk, int nBkMode) override
    {
        m_pInner->SetTextAttributes(crText, crBk, nBkMode);
    }
    void Rectangle(const RECT& rc) override { m_pInner->Rectangle(Moved(rc)); }
    void TextOut(int x, int y, const CString& text) override { m_pInner->TextOut(x, y - m_band.top, text); }
    void FillSolidRect(const RECT& rc, COLORREF cr) override { m_pInner->FillSolidRect(Moved(rc), cr); }
    void Line(const POINT& from, const POINT& to) override
    {
        m_pInner->Line(POINT{from.x, from.y - m_band.top}, POINT{to.x, to.y - m_band.top});
    }
    BOOL GetClipBox(RECT& rc) const override
    {
        rc = m_band;
        return TRUE;
    }
    int GetLogPixelsY() const override { return m_pInner->GetLogPixelsY(); }
    void OnSelectObject(const CDC& dc, const CGdiObject* pNew, const CGdiObject* pOld) override
    {
        m_pInner->OnSelectObject(dc, pNew, pOld);
    }

private:
    RECT Moved(const RECT& rc) const { return RECT{rc.left, rc.top - m_band.top, rc.right, rc.bottom - m_band.top}; }

    CDCBackend* m_pInner;
    RECT m_band;
};

// A band is up to 256 rows and up to 16 MB: a picture wider than 16384
// pixels is drawn in bands of fewer rows, down to one, so that a band's
// memory stays bounded however wide the picture.
constexpr int kBandRows = 256;
constexpr std::size_t kBandBytes = std::size_t(16) << 20;
// The compressed rows held while the colours are still being found.
constexpr std::size_t kHeldBytes = std::size_t(32) << 20;

int BandRows(int cx, int cy)
{
    const std::size_t nRowBytes = static_cast<std::size_t>(cx) * 4;
    const std::size_t nRows = std::max<std::size_t>(1, kBandBytes / nRowBytes);
    return static_cast<int>(std::min<std::size_t>({nRows, static_cast<std::size_t>(kBandRows), static_cast<std::size_t>(cy)}));
}

// Runs paint, which paints with painter; false when memory ran out. Then the
// painter is ended here rather than in its destructor while the exception
// unwinds (Qt is built without exceptions: nothing of its may be left to a
// destructor that runs during one).
template <class Paint>
bool PaintSafely(QPainter& painter, Paint&& paint)
{
    try {
        paint();
        return true;
    } catch (const std::bad_alloc&) {
        try {
            if (painter.isActive())
                painter.end();
        } catch (...) {
        }
        return false;
    }
}

} // namespace

QImage AfxPaletteImage(const QImage& image)
{
    if (!IsPaletteSource(image))
        return QImage();
    QImage indexed(image.size(), QImage::Format_Indexed8);
    if (indexed.isNull())
        return QImage(); // no memory for it
    CPalette palette;
    for (int y = 0; y < image.height(); ++y)
        if (!PaletteRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)), image.width(), palette,
                        indexed.scanLine(y)))
            return QImage();
    indexed.setColorTable(palette.Colors());
    indexed.setDotsPerMeterX(image.dotsPerMeterX());
    indexed.setDotsPerMeterY(image.dotsPerMeterY());
    return indexed;
}

bool AfxWritePng(const QImage& image, QIODevice* pDevice)
{
    if (!IsPaletteSource(image)) {
        QImageWriter writer(pDevice, "png");
        return writer.write(image);
    }
    // The image's own resolution, when both sides have the same.
    const int nDpm = image.dotsPerMeterX() == image.dotsPerMeterY() ? image.dotsPerMeterX() : 0;
    CPalette palette;
    std::vector<uchar> indices;
    const bool bPalette = PaletteOf(image, palette, indices) && AllOpaque(palette.Colors());
    if (!bPalette && image.format() == QImage::Format_ARGB32) {
        QImageWriter writer(pDevice, "png"); // translucent: the toolkit's writer keeps the alpha
        return writer.write(image);
    }
    CPngStream png;
    const QVector<QRgb> colors = palette.Colors();
    const QVector<QRgb>* pColors = bPalette ? &colors : nullptr;
    return CPngStream::WriteHead(pDevice, image.width(), image.height(), pColors, nDpm) &&
           png.BeginRows(pDevice, nullptr, image.width(), bPalette) && StreamImage(image, pColors, &palette, png) &&
           png.EndRows() && CPngStream::WriteEnd(pDevice);
}

int AfxOpenUnnamedFile(const std::string& strFolder) noexcept
{
    int fd = ::open(strFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR))
        return fd;
    // A file system without unnamed files: a named one, removed at once.
    try {
        std::string strTemplate = strFolder + "/.png-rows-XXXXXX";
        fd = ::mkostemp(strTemplate.data(), O_CLOEXEC);
        if (fd >= 0 && ::unlink(strTemplate.c_str()) != 0) {
            const int nErrno = errno;
            ::close(fd);
            errno = nErrno;
            return -1;
        }
        return fd;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return -1;
    }
}

int AfxDrawPngWith(CSize size, int nDpi, const std::function<void(CDC&)>& draw, QIODevice* pDevice,
                   std::size_t nHeldBytes, const AfxPngSpillOpener& openSpill)
{
    const int cx = std::max(1, static_cast<int>(size.cx));
    const int cy = std::max(1, static_cast<int>(size.cy));
    const int nDotsPerMetre = qRound(nDpi / 0.0254);
    const int nBandRows = BandRows(cx, cy);
    QImage band(cx, nBandRows, QImage::Format_RGB32);
    if (band.isNull())
        return ENOMEM;
    // Each band of rows drawn on a white page into the one band image, then
    // handed on: the whole picture is never held, however tall it is.
    const auto eachBand = [&](const std::function<bool(const QImage& rows)>& take) {
        for (int nTop = 0; nTop < cy; nTop += nBandRows) {
            const int nRows = std::min(nBandRows, cy - nTop);
            band.fill(Qt::white);
            QPainter painter(&band);
            const bool bPainted = PaintSafely(painter, [&] {
                CQtPainterBackend screen(&painter, nDpi);
                screen.SetRepaintArea(QRect(0, 0, cx, nRows));
                screen.MakeNoTextImages();
                CBandBackend moved(&screen, RECT{0, nTop, cx, nTop + nRows});
                CDC dc(&moved);
                AfxDrawPictureSafely(dc, draw);
                dc.AttachBackend(nullptr);
            });
            if (!bPainted || !painter.end())
                return false;
            // The last band's rows alone; a null copy is memory running out.
            const QImage rows = nRows == band.height() ? band : band.copy(0, 0, cx, nRows);
            if (rows.isNull() || !take(rows))
                return false;
        }
        return true;
    };
    // The rows are compressed as the colours are found and held (in memory,
    // past nHeldBytes in a temporary file): the palette comes before them in
    // the file. A picture of more colours than a palette holds is drawn a
    // second time, in full colour, its rows written out as they come.
    CPalette palette;
    std::vector<uchar> indices(static_cast<std::size_t>(cx));
    bool bFits = true;
    {
        CHeldRows held(nHeldBytes, openSpill);
        CPngStream heldRows; // after held: its compression ends first
        const auto failure = [&held] { return held.Error() != 0 ? held.Error() : ENOMEM; };
        if (!heldRows.BeginRows(nullptr, &held, cx, true))
            return failure();
        const bool bDrawn = eachBand([&](const QImage& rows) {
            for (int y = 0; y < rows.height(); ++y) {
                bFits = PaletteRow(reinterpret_cast<const QRgb*>(rows.constScanLine(y)), cx, palette, indices.data());
                if (!bFits)
                    return false; // a band of more colours ends the count
                if (!heldRows.PutIndices(indices.data()))
                    return false;
            }
            return true;
        });
        if (!bDrawn && bFits)
            return failure();
        if (bFits) {
            if (!heldRows.EndRows())
                return failure();
            const QVector<QRgb> colors = palette.Colors();
            if (!CPngStream::WriteHead(pDevice, cx, cy, &colors, nDotsPerMetre))
                return EIO;
            if (!held.WriteOut(pDevice, kChunkBytes))
                return held.Error();
            return CPngStream::WriteEnd(pDevice) ? 0 : EIO;
        }
    }
    CPngStream png;
    if (!CPngStream::WriteHead(pDevice, cx, cy, nullptr, nDotsPerMetre))
        return EIO;
    if (!png.BeginRows(pDevice, nullptr, cx, false) ||
        !eachBand([&](const QImage& rows) { return StreamImage(rows, nullptr, &palette, png); }) || !png.EndRows())
        return ENOMEM; // (a device that refused is told by the device)
    return CPngStream::WriteEnd(pDevice) ? 0 : EIO;
}

int AfxDrawPng(CSize size, int nDpi, const std::function<void(CDC&)>& draw, QIODevice* pDevice,
               const std::string& strSpillFolder)
{
    return AfxDrawPngWith(size, nDpi, draw, pDevice, kHeldBytes,
                          [&strSpillFolder] { return AfxOpenUnnamedFile(strSpillFolder); });
}
