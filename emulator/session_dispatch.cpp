// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The requests a session answers, one handler per message family.
#include "session.h"

#include "av_audio_input.h"
#include "emulator.h"

#include <ctime>
#include <optional>

namespace emu {

using zoqwire::Message;
using zoqwire::MsgType;
using zoqwire::Tag;

namespace {

    // Carries out client requests against the module's state and devices, and fills in the reply.
    // dispatch() offers a request to one family after another until one returns a status; nullopt
    // passes it on. handle() then puts that status in the reply and sends it, queues the buffers
    // left in after, and broadcasts the notices last. Handlers therefore push pictures and notices
    // instead of sending them, which keeps the reply first.
    int64_t hostSeconds()
    {
        return static_cast<int64_t>(std::time(nullptr));
    }

} // namespace

int Session::dispatch(const Message &m, Message &reply, std::vector<int> &notices, std::vector<Buffer> &after)
{
    Request r { m, reply, notices, after };
    // The flags tell a request that lacks the field from one that carries 0, since value and index
    // start at 0 either way.
    r.hasValue = m.getI32(Tag::Value, r.value);
    r.hasIndex = m.getI32(Tag::Index, r.index);
    for (auto family : { &Session::dispatchSystem, &Session::dispatchVideo, &Session::dispatchAudio,
             &Session::dispatchSerial, &Session::dispatchIo }) {
        // A failure is an answer too: a family that returns -1 ends the search just as 0 does, and
        // the later families never see the request.
        if (const std::optional<int> status = (this->*family)(r))
            return *status;
    }
    return -1; // a request this module does not know
}

// The caller's setter has already run when this starts, so the state is up to date before
// streamSettingsChanged() is called. Any nonzero status goes back to the client with no notice.
int Session::paramsChange(Request &r, int status)
{
    if (status == 0) {
        module_.streamSettingsChanged();
        r.notices.push_back(POLL_PARAM_CHANGED);
    }
    return status;
}

// Finishes a serial setter in two stages, the state first and then the device. If a new speed
// passes the setter but serialSettingsChanged() returns false, the settings in before are put
// back, the client gets -1 and no notice goes out.
int Session::serialChange(Request &r, const SerialSettings &before, int status)
{
    if (status != 0)
        return status;
    if (!module_.serialSettingsChanged()) {
        // The real device refused: the module keeps what the device still runs with.
        module_.state().restoreSerial(before);
        return -1;
    }
    r.notices.push_back(POLL_SERIAL_PARAM_CHANGED);
    return status;
}

std::optional<int> Session::dispatchSystem(Request &r)
{
    ModuleState &st = module_.state();
    switch (r.m.type) {
    case MsgType::Hello:
        r.reply.addU32(Tag::Id, st.id()).addText(Tag::Alias, st.alias());
        return 0;
    case MsgType::GetMac:
        r.reply.addBytes(Tag::Data, st.mac().data(), st.mac().size());
        return 0;
    case MsgType::GetEncrypt:
        // The cut leaves room for a terminating zero in a buffer of ZOQ_COMPANY_INFO_LEN bytes.
        r.reply.addText(Tag::Text, st.company().substr(0, ZOQ_COMPANY_INFO_LEN - 1));
        return 0;
    case MsgType::GetSystemTime: {
        const ClockTime c = st.clock(hostSeconds());
        DeviceTime t { c.year, c.month, c.day, c.weekday, c.hour, c.minute, c.second };
        r.reply.addRecord(t);
        return 0;
    }
    case MsgType::SetSystemTime: {
        DeviceTime t;
        if (!r.m.getRecord(t))
            return -1;
        ClockTime c { t.year, t.month, t.day, t.weekday, t.hour, t.minute, t.second };
        return st.setClock(c, hostSeconds());
    }
    case MsgType::SetTransMode:
        return r.hasValue ? st.setTransportMode(r.value) : -1;
    default:
        return std::nullopt;
    }
}

std::optional<int> Session::dispatchVideo(Request &r)
{
    ModuleState &st = module_.state();
    switch (r.m.type) {
    case MsgType::VideoBegin:
        startVideo();
        return 0;
    case MsgType::VideoEnd:
        // Waiting frames are discarded too, and onFrame() ignores those the workers had already
        // posted while video stays off. A frame whose write has begun still goes out.
        stopVideo();
        return 0;
    case MsgType::VideoSetFormat:
        return r.hasValue ? paramsChange(r, st.setFormat(r.value)) : -1;
    case MsgType::VideoSetResolu:
        return r.hasValue ? paramsChange(r, st.setResolution(static_cast<uint32_t>(r.value))) : -1;
    case MsgType::VideoSetFps:
        // The sign is checked before the cast, because -1 would turn into 4294967295 frames per
        // second.
        return r.hasValue && r.value > 0 ? paramsChange(r, st.setFps(static_cast<uint32_t>(r.value))) : -1;
    case MsgType::VideoGetParam: {
        VideoParamInfo p { st.params().format, static_cast<ResolutionCode>(st.params().resolution), st.params().fps };
        r.reply.addRecord(p);
        return 0;
    }
    case MsgType::VideoGetAbility: {
        VideoAbilityInfo a;
        st.fillAbility(a);
        r.reply.addRecord(a);
        return 0;
    }
    case MsgType::VideoSnapShot:
        // Taken now with the current settings, but queued by handle() only once the reply has been
        // sent.
        r.after.push_back(picture(st.params().resolution));
        return 0;
    case MsgType::VideoSnapShotResolu: {
        if (!r.hasValue)
            return -1;
        const uint32_t res = static_cast<uint32_t>(r.value);
        bool offered = false;
        // One format that holds the resolution is enough. If none does, the request gets -1 and no
        // picture is made.
        for (const auto &f : st.capabilities())
            offered = offered || st.holds(f.format, res);
        if (!offered)
            return -1;
        r.after.push_back(picture(res));
        return 0;
    }
    case MsgType::VideoGetCtrl: {
        VideoCtrlInfo c;
        if (!r.hasIndex || st.getControl(r.index, c) != 0)
            return -1;
        r.reply.addRecord(c);
        return 0;
    }
    case MsgType::VideoSetCtrl: {
        VideoCtrlInfo c;
        // The tests run left to right, so setControl() is reached only when both the index and the
        // record are present. The control is chosen by the Index field; only value and autoOn are
        // used from the record.
        if (!r.hasIndex || !r.m.getRecord(c) || st.setControl(r.index, c.value, c.autoOn) != 0)
            return -1;
        module_.streamSettingsChanged();
        r.notices.push_back(POLL_VCTRL_CHANGED);
        return 0;
    }
    case MsgType::VideoResetCtrl:
        st.resetControls();
        module_.streamSettingsChanged();
        r.notices.push_back(POLL_VCTRL_CHANGED);
        return 0;
    case MsgType::VideoGetPeerMax:
        r.reply.addU32(Tag::Value, st.peerFrames());
        return 0;
    case MsgType::VideoSetPeerMax:
        // sendFrame() looks the depth up for each frame, so a change needs no restart of the
        // stream. In ZOQ_TRANS_DRUNO mode the depth used is 1 whatever is set here.
        return r.hasValue ? st.setPeerFrames(r.value) : -1;
    default:
        return std::nullopt;
    }
}

std::optional<int> Session::dispatchAudio(Request &r)
{
    switch (r.m.type) {
    case MsgType::AudioBegin:
        startAudio();
        return 0;
    case MsgType::AudioEnd:
        // Cancelling cannot recall a timer handler that is already queued with success.
        // audioTick() checks this flag and returns without setting the timer again.
        audioOn_ = false;
        audioTimer_.cancel();
        audioIn_.reset(); // a device is not held while nobody listens
        return 0;
    default:
        return std::nullopt;
    }
}

std::optional<int> Session::dispatchSerial(Request &r)
{
    ModuleState &st = module_.state();
    // Copied ahead of the switch because the setters below run as arguments of serialChange() and
    // have altered the state by the time its body starts.
    const SerialSettings before = st.serial();
    switch (r.m.type) {
    case MsgType::SerialBegin:
        // Opens both directions: without it serialIn() drops what the UART receives and SerialSend
        // is answered with -1.
        serialOn_ = true;
        return 0;
    case MsgType::SerialEnd:
        serialOn_ = false;
        return 0;
    case MsgType::SerialGetParam: {
        SerialParamInfo p;
        st.fillSerial(p);
        r.reply.addRecord(p);
        return 0;
    }
    case MsgType::SerialSetSpeed:
        return r.hasValue ? serialChange(r, before, st.setSerialSpeed(r.value)) : -1;
    case MsgType::SerialSetDataBit:
        return r.hasValue ? serialChange(r, before, st.setSerialDataBits(r.value)) : -1;
    case MsgType::SerialSetStopBit:
        return r.hasValue ? serialChange(r, before, st.setSerialStopBits(r.value)) : -1;
    case MsgType::SerialSetTimeout:
        return r.hasValue ? serialChange(r, before, st.setSerialTimeout(r.value)) : -1;
    case MsgType::SerialSetParity:
        return r.hasValue ? serialChange(r, before, st.setSerialParity(r.value)) : -1;
    case MsgType::SerialSend: {
        const uint8_t *p = nullptr;
        size_t n = 0;
        // The UART is wired to the client only while its passthrough runs.
        if (!serialOn_ || !r.m.getBytes(Tag::Data, p, n))
            return -1;
        // An empty send succeeds with nothing posted.
        if (n) {
            // The bytes arrive after the reply, as they would from a real loop-back.
            std::vector<uint8_t> copy(p, p + n);
            // The handler runs after this request's message is gone, so it owns its bytes and
            // keeps the session alive through self. The connection may have closed in between,
            // which is why closed_ is tested again.
            asio::post(module_.io(), [self = shared_from_this(), copy = std::move(copy)] {
                if (!self->closed_)
                    self->module_.serialOut(copy.data(), copy.size(), self.get());
            });
        }
        return 0;
    }
    default:
        return std::nullopt;
    }
}

std::optional<int> Session::dispatchIo(Request &r)
{
    switch (r.m.type) {
    case MsgType::GpioGet: {
        int32_t level = 0;
        if (!r.hasIndex || module_.gpio().get(r.index, level) != 0)
            return -1;
        r.reply.addI32(Tag::Value, level);
        return 0;
    }
    case MsgType::GpioSet: {
        bool changed = false;
        if (!r.hasIndex || !r.hasValue || module_.gpio().set(r.index, r.value, &changed) != 0)
            return -1;
        // A successful write that set() does not report as a change still returns 0, but clients
        // get no notice.
        if (changed)
            r.notices.push_back(POLL_GPIO_CHANGED);
        return 0;
    }
    case MsgType::I2CGet: {
        I2CTransfer t;
        // read() works on the record in place, so the client gets back its own request with the
        // result in it.
        if (!r.m.getRecord(t) || module_.i2c().read(t) != 0)
            return -1;
        r.reply.addRecord(t);
        return 0;
    }
    case MsgType::I2CSet: {
        I2CTransfer t;
        if (!r.m.getRecord(t))
            return -1;
        // The status of write() reaches the client as it is, while a failed read above is reduced
        // to -1.
        return module_.i2c().write(t);
    }
    default:
        return std::nullopt;
    }
}

} // namespace emu
