// Key-and-file commands, on the current port handle.
#include "operations/tavi_serial/exports.h"

#include "protocol/key_file_layout.h"

namespace kf = reader::key_file;

namespace {

// The reader takes its time over the verification; its reply waits in the queue.
constexpr reader::ops::Timing kKeyVerifyTiming{kWait, 1000};
// 248: a larger record does not fit the send buffer.
constexpr int kMaxRecordCount = Request::kMaxData - 2;

// After status 00 only: `count` data bytes into out.
auto dataOnSuccess(unsigned char* out, std::size_t count)
{
    return [=](const ReplyView& r) { copies::dataOnSuccess(r, out, count); };
}

}  // namespace

READER_EXPORT API_QZLoadKey(int deviceAddress, const unsigned char* key16)
{
    return run(currentPort(deviceAddress), request::withBytes(Command::API_QZLoadKey, key16, 16), kWait, kNoCopy);
}

READER_EXPORT API_QZReset(int deviceAddress, unsigned char* out5)
{
    return run(currentPort(deviceAddress), Request(Command::API_QZReset), kWait,
               dataOnSuccess(out5, kf::ResetDataSize));
}

READER_EXPORT API_QZKeyVerify(int deviceAddress, unsigned char* out4)
{
    return run(currentPort(deviceAddress), Request(Command::API_QZKeyVerify), kKeyVerifyTiming,
               dataOnSuccess(out4, kf::ShortDataSize));
}

READER_EXPORT API_QZCreateFile(int deviceAddress, unsigned char* fileId, int parameter1, int parameter2)
{
    Request r = request::withBytes(Command::API_QZCreateFile, fileId, 2).put(low(parameter1)).put(low(parameter2));
    return run(currentPort(deviceAddress), r, kWait, dataOnSuccess(fileId, kf::ShortDataSize));
}

READER_EXPORT API_QZSelectFile(int deviceAddress, unsigned char* fileId)
{
    return run(currentPort(deviceAddress), request::withBytes(Command::API_QZSelectFile, fileId, 2), kWait,
               dataOnSuccess(fileId, kf::ShortDataSize));
}

READER_EXPORT API_QZWriteRecord(int deviceAddress, int record, int count, unsigned char* data)
{
    Request r = Request(Command::API_QZWriteRecord, {low(record), low(count)}).put(data, count);
    Call call = currentPort(deviceAddress, count > kMaxRecordCount ? status::OutOfRange : 0);
    return run(call, r, kWait, dataOnSuccess(data, kf::ShortDataSize));
}

READER_EXPORT API_QZReadRecord(int deviceAddress, int record, int count, unsigned char* out)
{
    // A negative count would send FF and copy into a buffer of no size.
    Call call = currentPort(deviceAddress, count < 0 ? status::OutOfRange : 0);
    Request r = request::twoBytes(Command::API_QZReadRecord, record, count);
    // The record bytes whatever the status, as many as the caller asked for and arrived.
    return run(call, r, kWait, [&](const ReplyView& reply) { copies::readRecord(reply, out, count); });
}

READER_EXPORT API_QZModifyKey(int deviceAddress, unsigned char* key16)
{
    return run(currentPort(deviceAddress), request::withBytes(Command::API_QZModifyKey, key16, 16), kWait,
               dataOnSuccess(key16, kf::ShortDataSize));
}
