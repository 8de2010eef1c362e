// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The gateway's settings and secrets: bad input refused before anything starts, the config file
// and its mode, MQTT with a password and over TLS to a private mosquitto whose certificates the
// test makes with openssl.
#include "emulator_process.h"
#include "gateway_fixtures.h"

#include <gtest/gtest.h>

using namespace gwtest;

// Each case is a command line and a piece of the message it must produce. Exit code 2 stands for
// refused input; a gateway that accepted the input would go on running instead.
TEST(GatewaySettings, BadInputIsRefusedBeforeAnythingStarts)
{
    TempDir dir;
    writeFile(dir.file("bad-section.toml"), "[camera.x]\naddress = \"127.0.0.1\"\n");
    writeFile(dir.file("no-address.toml"), "[module.x]\nvideo = false\n");
    // The key is misspelled on purpose: a typo must be reported by name, not skipped.
    writeFile(dir.file("unknown.toml"), "rtsp-lissen = \"127.0.0.1:1\"\n[module.x]\naddress = \"127.0.0.1\"\n");
    writeFile(dir.file("bad-bool.toml"), "[module.x]\naddress = \"127.0.0.1\"\naudio = maybe\n");
    // The option cases carry a well-formed module address wherever the module is not what is being
    // tested, so the "no module" message cannot hide the one looked for. The two port ranges
    // differ: 0 is allowed for listening, where the system picks a free port, but a broker at port
    // 0 cannot be connected to.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases {
        { {}, "no module" },
        { { "--module", "bad name=127.0.0.1" }, "module name 'bad name'" },
        { { "--module", "a=127.0.0.1", "--module", "a=127.0.0.2" }, "given twice" },
        { { "--module", "a=" }, "names no address" },
        { { "--module", "a=127.0.0.1", "--rtsp-listen", "127.0.0.1:99999" }, "not 0 to 65535" },
        { { "--module", "a=127.0.0.1", "--rtsp-listen", "::1:8554" }, "in brackets" },
        { { "--module", "a=127.0.0.1", "--mqtt", "127.0.0.1:0" }, "not 1 to 65535" },
        { { "--module", "a=127.0.0.1", "--rtsp-user", "u" }, "go together" },
        { { "--module", "a=127.0.0.1", "--rtsp-auth", "none" }, "rtsp-auth" },
        { { "--module", "a=127.0.0.1", "--mqtt-password", "p" }, "needs --mqtt-user" },
        { { "--module", "a=127.0.0.1", "--mqtt-cert", "c.pem", "--mqtt-key", "k.pem" }, "needs --mqtt-cafile" },
        { { "--module", "a=127.0.0.1", "--gpio-inputs", "5" }, "GPIO line '5'" },
        { { "--module", "a=127.0.0.1", "--mqtt-prefix", "a/#" }, "plain topic level" },
        { { "--config", dir.file("bad-section.toml") }, "unknown section" },
        { { "--config", dir.file("no-address.toml") }, "has no address" },
        { { "--config", dir.file("unknown.toml") }, "unknown setting 'rtsp-lissen'" },
        { { "--config", dir.file("bad-bool.toml") }, "not true or false" },
    };
    for (const auto &[args, message] : cases) {
        Child c(ZOQHOX_GATEWAY_PATH, args, dir.path(), "refused");
        EXPECT_EQ(c.wait(5000), 2) << message;
        EXPECT_NE(c.err().find(message), std::string::npos) << c.err();
    }
}

// The same file is tried with three modes, 0644, 0640 and 0600, and its content stays as it is, so
// the mode alone decides whether the gateway starts.
TEST(GatewaySettings, AConfigFileWithAPasswordMustBeTheOwnersAlone)
{
    TempDir dir;
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start());
    const std::string config = dir.file("gateway.toml");
    writeFile(config,
        "rtsp-listen = \"127.0.0.1:0\"\n"
        "rtsp-user = \"viewer\"\n"
        "rtsp-password = \"Hidden-42\"\n"
        "grace = 0.5\n"
        "[module.desk]\n"
        "address = \""
            + emulator.address().toStdString()
            + "\"\n"
              "audio = false\n",
        0644);
    {
        Child c(ZOQHOX_GATEWAY_PATH, { "--config", config }, dir.path(), "readable");
        EXPECT_EQ(c.wait(5000), 2);
        EXPECT_NE(c.err().find("others can read it (mode 0644)"), std::string::npos) << c.err();
        ::chmod(config.c_str(), 0640);
    }
    {
        // Reading by the group is enough to be refused, even with others shut out.
        Child c(ZOQHOX_GATEWAY_PATH, { "--config", config }, dir.path(), "group");
        EXPECT_EQ(c.wait(5000), 2) << c.err();
    }
    ::chmod(config.c_str(), 0600);
    GatewayProcess gateway(dir, { "--config", config, "--verbose" });
    // The file listens on port 0, so the real port is known only once the gateway runs.
    const std::string url = gateway.rtspUrl("desk");
    ASSERT_FALSE(url.empty()) << gateway.log();
    ASSERT_TRUE(gateway.waitLog("desk: online", 10000)) << gateway.log();
    // The section's settings hold: the password is asked for, and there is no sound.
    Child probe("ffprobe",
        { "-v", "error", "-show_streams", "-of", "compact", "rtsp://viewer:Hidden-42@" + url.substr(7) }, dir.path(),
        "probe");
    EXPECT_EQ(probe.wait(30000), 0) << probe.err();
    // The compact format prints the codec_type of each stream, so a text search tells which kinds
    // were offered. Video has to be found first, or the missing audio would prove nothing.
    EXPECT_NE(probe.out().find("codec_type=video"), std::string::npos) << probe.out();
    EXPECT_EQ(probe.out().find("codec_type=audio"), std::string::npos) << probe.out();
    EXPECT_EQ(gateway.stop(), 0);
    // Read after the stop, so that lines written during shutdown are covered too.
    EXPECT_EQ(gateway.log().find("Hidden-42"), std::string::npos) << gateway.log();
}

namespace {

// Runs a helper program to its end; true only if it exits with 0, so calls can be chained with &&.
bool run(const TempDir &dir, const std::string &program, std::vector<std::string> args)
{
    Child c(program, std::move(args), dir.path(), "tool");
    return c.wait(30000) == 0;
}

// A certificate authority, a server certificate for 127.0.0.1 and a client certificate.
bool makeCertificates(const TempDir &dir)
{
    const std::string d = dir.path() + "/";
    writeFile(d + "san.ext", "subjectAltName=IP:127.0.0.1\n");
    auto key = [&](const std::string &name) {
        return run(
            dir, "openssl", { "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", d + name + ".key" });
    };
    // Two steps: a signing request from the name's key, then a certificate from the CA. The key
    // and the CA files must exist already.
    auto sign = [&](const std::string &name, const std::string &cn, bool san) {
        std::vector<std::string> args { "x509", "-req", "-in", d + name + ".csr", "-CA", d + "ca.crt", "-CAkey",
            d + "ca.key", "-CAcreateserial", "-days", "1", "-out", d + name + ".crt" };
        // The extension goes in at the signing step, from a file, because the request does not
        // contain it.
        if (san) {
            args.push_back("-extfile");
            args.push_back(d + "san.ext");
        }
        return run(dir, "openssl",
                   { "req", "-new", "-key", d + name + ".key", "-subj", "/CN=" + cn, "-out", d + name + ".csr" })
            && run(dir, "openssl", args);
    };
    // The order matters: the CA key signs the CA's own certificate, and both are needed for the
    // other two. && stops at the first tool that fails, and the test then ends at its ASSERT_TRUE.
    return key("ca")
        && run(dir, "openssl",
            { "req", "-x509", "-new", "-key", d + "ca.key", "-subj", "/CN=gateway test CA", "-days", "1", "-out",
                d + "ca.crt" })
        && key("server") && sign("server", "127.0.0.1", true) && key("client") && sign("client", "gateway", false);
}

} // namespace

// Three gateways use one broker: one over the plain listener, one over TLS with a client
// certificate, and one with a wrong password. A subscriber on each listener watches what arrives.
TEST(GatewaySettings, MqttWithAPasswordAndOverTls)
{
    TempDir dir;
    ASSERT_TRUE(makeCertificates(dir));
    // -c creates the file and -b takes the password from the command line, so the tool does not
    // prompt.
    ASSERT_TRUE(run(dir, "mosquitto_passwd", { "-b", "-c", dir.file("passwords"), "gw", "Broker-Pw-7" }));
    // Picked before the broker starts, as its configuration has to name the port.
    const int tlsPort = freePort();
    // A plain listener and a TLS one that wants a client certificate, both asking for a password.
    Broker broker(dir,
        "allow_anonymous false\npassword_file " + dir.file("passwords") + "\n" + "listener " + std::to_string(tlsPort)
            + " 127.0.0.1\ncafile " + dir.file("ca.crt") + "\ncertfile " + dir.file("server.crt") + "\nkeyfile "
            + dir.file("server.key") + "\nrequire_certificate true\n");
    ASSERT_TRUE(broker.ready()) << broker.child().err();
    // The TLS port is waited for separately, so that the secure gateway and subscriber do not
    // start before it accepts connections.
    ASSERT_TRUE(waitFor([&] { return canConnect(tlsPort); }, 5000));
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start());
    const std::string module = emulator.address().toStdString();
    const std::vector<std::string> credentials { "-u", "gw", "-P", "Broker-Pw-7" };
    const std::vector<std::string> tls { "--cafile", dir.file("ca.crt"), "--cert", dir.file("client.crt"), "--key",
        dir.file("client.key") };

    GatewayProcess plain(dir,
        { "--module", "plain=" + module, "--mqtt", broker.address(), "--mqtt-user", "gw", "--mqtt-password",
            "Broker-Pw-7" });
    GatewayProcess secure(dir,
        { "--module", "secure=" + module, "--mqtt", "127.0.0.1:" + std::to_string(tlsPort), "--mqtt-user", "gw",
            "--mqtt-password", "Broker-Pw-7", "--mqtt-cafile", dir.file("ca.crt"), "--mqtt-cert",
            dir.file("client.crt"), "--mqtt-key", dir.file("client.key") });
    // The user exists and just the password differs, so the refusal is about the password.
    GatewayProcess wrong(dir,
        { "--module", "wrong=" + module, "--mqtt", broker.address(), "--mqtt-user", "gw", "--mqtt-password", "guess" });

    std::vector<std::string> subArgs = credentials;
    // The + matches one topic level, so this single subscription would also show the gateway with
    // the wrong password if it got in.
    Subscriber onPlain(dir, broker.port(), { "zoqhox/+/availability" }, subArgs);
    // The TLS listener wants the password as well as the certificate, so the files are added to
    // the credentials.
    subArgs.insert(subArgs.end(), tls.begin(), tls.end());
    Subscriber onTls(dir, tlsPort, { "zoqhox/+/availability" }, subArgs);
    EXPECT_TRUE(onPlain.waitLine("zoqhox/plain/availability online", 10000)) << onPlain.text() << plain.log();
    EXPECT_TRUE(onTls.waitLine("zoqhox/secure/availability online", 10000)) << onTls.text() << secure.log();
    EXPECT_TRUE(secure.waitLog("secure: MQTT: connected", 1000)) << secure.log();
    EXPECT_TRUE(wrong.waitLog("broker refused the connection", 10000)) << wrong.log();
    // Checked after the refusal has been logged; any earlier, the line could be missing just
    // because the gateway had not tried yet.
    EXPECT_FALSE(onPlain.has("zoqhox/wrong/availability online"));
    // Nobody without the password gets in.
    Child anonymous("mosquitto_sub", { "-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-t", "#", "-C", "1" },
        dir.path(), "anonymous");
    // With -C 1 the client exits with 0 once it has received a message, so a non-zero result means
    // it got none.
    EXPECT_NE(anonymous.wait(10000), 0);
    for (GatewayProcess *g : { &plain, &secure, &wrong }) {
        // The refused gateway must stop with 0 too: a broker that turns it away does not count as
        // a failure of the process.
        EXPECT_EQ(g->stop(), 0) << g->log();
        EXPECT_EQ(g->log().find("Broker-Pw-7"), std::string::npos) << g->log();
    }
}
