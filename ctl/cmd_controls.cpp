// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// controls: the camera's image controls by name.
#include "args.h"
#include "commands.h"
#include "device.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

namespace ctl {

namespace {

    // Implements the controls command: it reads, lists, sets and resets the camera's image
    // controls. Each action parses its words first, then makes a Device for that one action, and
    // results leave through emit as both JSON and text. Reads go through readControl, and
    // supportedControl adds the refusal of controls the camera lacks. Changes are read, checked,
    // written and then read again, so the output comes from the camera and not from the request.
    std::string controlNamesText()
    {
        std::string all;
        for (const std::string &n : controlNames())
            all += (all.empty() ? "" : ", ") + n;
        return all;
    }

    // The index must be within controlNames, since it also picks the name for the error message.
    VideoCtrlInfo readControl(const Device &dev, int index)
    {
        VideoCtrlInfo c;
        // Zeroed first, so a field the library leaves untouched reads as 0, which counts as not
        // supported or not available.
        std::memset(&c, 0, sizeof c);
        dev.check(ZOQ_HOX_Video_GetVideoCtrl(dev.handle(), index, &c), "reading the control " + controlNames()[index]);
        return c;
    }

    json controlJson(int index, const VideoCtrlInfo &c)
    {
        json j = { { "name", controlNames()[index] }, { "index", index }, { "supported", c.supported == 1 } };
        // An unsupported control has no meaningful range, so its object ends after name, index and
        // supported.
        if (c.supported != 1)
            return j;
        j["value"] = c.value;
        j["minimum"] = c.minimum;
        j["maximum"] = c.maximum;
        j["step"] = c.step;
        j["auto_available"] = c.autoAvailable != 0;
        // Null when the control has no automatic mode, which a script can tell apart from false, a
        // mode that is switched off.
        j["auto"] = c.autoAvailable ? json(c.autoOn != 0) : json(nullptr);
        return j;
    }

    // The column widths match the heading in listControls: 14 for the name, then 6, 6, 6 and 5
    // with a space between. Change both together.
    std::string controlRow(int index, const VideoCtrlInfo &c)
    {
        char buf[128];
        if (c.supported != 1)
            std::snprintf(buf, sizeof buf, "%-14s not supported", controlNames()[index].c_str());
        else
            std::snprintf(buf, sizeof buf, "%-14s %6d %6d %6d %5d  %s", controlNames()[index].c_str(), c.value,
                c.minimum, c.maximum, c.step, c.autoAvailable ? (c.autoOn ? "on" : "off") : "-");
        return buf;
    }

    // Used where the operator named the control, so a missing one is reported as bad input;
    // listControls shows such a control as a row instead.
    VideoCtrlInfo supportedControl(const Device &dev, int index)
    {
        const VideoCtrlInfo c = readControl(dev, index);
        if (c.supported != 1)
            throw UsageError("the camera has no control " + controlNames()[index]);
        return c;
    }

    // The request carries the value and the automatic mode together, so a caller that changes one
    // must pass the current state of the other.
    void writeControl(const Device &dev, int index, int32_t value, bool autoOn)
    {
        VideoCtrlInfo req;
        std::memset(&req, 0, sizeof req);
        req.value = value;
        req.autoOn = autoOn ? 1 : 0;
        dev.check(
            ZOQ_HOX_Video_SetVideoCtrl(dev.handle(), index, &req), "setting the control " + controlNames()[index]);
    }

    void emitControl(const Context &ctx, const Device &dev, int index)
    {
        const VideoCtrlInfo c = readControl(dev, index);
        emit(ctx, controlJson(index, c), controlRow(index, c));
    }

    void listControls(const Context &ctx)
    {
        Device dev(ctx.address);
        json all = json::array();
        std::ostringstream t;
        t << "NAME            VALUE    MIN    MAX  STEP  AUTO\n";
        // One Device serves the whole table, and unsupported controls keep their row, so a row's
        // position still equals the control's index.
        for (int i = 0; i < ZOQ_VCTRL_COUNT; ++i) {
            const VideoCtrlInfo c = readControl(dev, i);
            all.push_back(controlJson(i, c));
            t << controlRow(i, c) << "\n";
        }
        emit(ctx, { { "controls", all } }, t.str());
    }

    // The values of the controls named, in the order given.
    void getControls(const Context &ctx, const std::vector<std::string> &names)
    {
        std::vector<int> indices;
        // Every name is checked before the Device is made, so a misspelt one fails without
        // contacting the camera.
        for (const std::string &n : names)
            indices.push_back(parseControlName(n));
        Device dev(ctx.address);
        json all = json::array();
        std::string text;
        for (int index : indices) {
            // One unsupported control ends the command before emit, so no partial list is printed.
            const VideoCtrlInfo c = supportedControl(dev, index);
            all.push_back(controlJson(index, c));
            text += (text.empty() ? "" : " ") + std::to_string(c.value);
        }
        // One name gives that control's object on its own, while several give an array under
        // "controls". The text form is just the values, separated by spaces.
        emit(ctx, indices.size() == 1 ? all[0] : json { { "controls", all } }, text);
    }

} // namespace

void addControlsCommand(CLI::App &app, Context &ctx)
{
    auto *cmd = app.add_subcommand("controls",
        "Camera controls by name, with range and step: list (the default), get NAME..., set NAME VALUE, auto NAME "
        "on|off, reset");
    // No subcommand is allowed as well as one, which lets the callback at the end treat a bare
    // "controls" as list.
    cmd->require_subcommand(0, 1);

    auto *list = cmd->add_subcommand("list", "Print every control: value, range, step, automatic mode");
    list->callback([&ctx] { listControls(ctx); });

    auto *get = cmd->add_subcommand("get", "Print the values of the controls named, in the order given");
    // Parsing fills this after the function has returned, so the callback shares ownership to keep
    // it alive. The context is held by reference and must outlive the app.
    auto getNames = std::make_shared<std::vector<std::string>>();
    get->add_option("NAME", *getNames, controlNamesText())->required();
    get->callback([&ctx, getNames] { getControls(ctx, *getNames); });

    auto *set = cmd->add_subcommand("set", "Set a control to VALUE, within its range; prints what the camera kept");
    auto name = std::make_shared<std::string>();
    auto value = std::make_shared<std::string>();
    set->add_option("NAME", *name, controlNamesText())->required();
    set->add_option("VALUE", *value, "The new value")->required();
    set->callback([&ctx, name, value] {
        const int index = parseControlName(*name);
        const int32_t v = parseWhole(*value, "value");
        Device dev(ctx.address);
        const VideoCtrlInfo c = supportedControl(dev, index);
        // The limits are the ones this camera just reported, and both ends are allowed: with a
        // range of 0 to 255, 255 passes and 256 is refused. The step is not checked.
        if (v < c.minimum || v > c.maximum)
            throw UsageError(controlNames()[index] + " " + std::to_string(v) + " is outside "
                + std::to_string(c.minimum) + " to " + std::to_string(c.maximum));
        // The automatic mode stays as it is; "auto NAME off" hands the control over first.
        writeControl(dev, index, v, c.autoOn != 0);
        // Reads the control again, because the camera may keep a different value from the one
        // sent.
        emitControl(ctx, dev, index);
    });

    auto *autoCmd = cmd->add_subcommand("auto", "Switch the automatic mode of a control on or off");
    auto autoName = std::make_shared<std::string>();
    auto onOff = std::make_shared<std::string>();
    autoCmd->add_option("NAME", *autoName, "A control with an automatic mode")->required();
    autoCmd->add_option("STATE", *onOff, "on or off")->required();
    autoCmd->callback([&ctx, autoName, onOff] {
        const int index = parseControlName(*autoName);
        const bool on = parseOnOff(*onOff);
        Device dev(ctx.address);
        const VideoCtrlInfo c = supportedControl(dev, index);
        // Checked before writing, so a control without an automatic mode is left untouched.
        if (!c.autoAvailable)
            throw UsageError("the control " + controlNames()[index] + " has no automatic mode");
        // Sends back the value just read, so only the mode is meant to change.
        writeControl(dev, index, c.value, on);
        emitControl(ctx, dev, index);
    });

    auto *reset = cmd->add_subcommand("reset", "Reset every control to the camera's default");
    reset->callback([&ctx] {
        Device dev(ctx.address);
        dev.check(ZOQ_HOX_Video_ResetVCtrl(dev.handle()), "resetting the controls");
        // Text mode stays silent on success; only JSON callers get a confirmation.
        if (ctx.json)
            emit(ctx, { { "reset", true } }, "");
    });

    // CLI11 runs this callback for the parent even when a subcommand was given, so without the
    // test "controls get" would print the whole list too.
    cmd->callback([&ctx, cmd] {
        if (cmd->get_subcommands().empty())
            listControls(ctx);
    });
}

} // namespace ctl
