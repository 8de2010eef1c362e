// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "command_table.h"

#include "args.h"
#include "term_text.h"
#include "zoq_hox_records.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <functional>
#include <sstream>

namespace ctl {

namespace {

    using Words = std::function<std::vector<std::string>()>;

    std::vector<std::string> numbers(const std::vector<int> &values)
    {
        std::vector<std::string> w;
        for (int v : values)
            w.push_back(std::to_string(v));
        return w;
    }

    std::vector<std::string> gpioLineWords()
    {
        std::vector<std::string> w;
        for (int i = 0; i < ZOQ_GPIO_LINES; ++i)
            w.push_back(std::to_string(i));
        return w;
    }

    std::vector<std::string> gpioAssignmentWords()
    {
        std::vector<std::string> w;
        for (const std::string &line : gpioLineWords())
            for (const char *level : { "0", "1" })
                w.push_back(line + "=" + level);
        return w;
    }

    CLI::Validator secondsCheck()
    {
        return CLI::Validator(
            [](std::string &text) -> std::string {
                try {
                    parseSeconds(text, "");
                } catch (const UsageError &e) {
                    return e.what();
                }
                return {};
            },
            "");
    }

    // The kinds of value that options take, by the option's long name.
    struct ValueKind {
        const char *option;
        const char *typeName;
        Words words; // what the completion offers; none: anything
        bool files = false;
        bool seconds = false;
    };

    const std::vector<ValueKind> &valueKinds()
    {
        static const std::vector<ValueKind> kinds {
            { "--device", "ADDR[:PORT]", {} },
            { "--seconds", "SECONDS", {}, false, true },
            { "--wait", "SECONDS", {}, false, true },
            { "--wait-ms", "MS", {} },
            { "--timeout-ms", "MS", {} },
            { "--fps", "FPS", {} },
            { "--speed", "BAUD", [] { return numbers(serialSpeeds()); } },
            { "--data-bits", "BITS", [] { return numbers(serialDataBits()); } },
            { "--stop-bits", "BITS", [] { return numbers(serialStopBits()); } },
            { "--parity", "PARITY", [] { return parityNames(); } },
            { "--format", "FORMAT", [] { return formatNames(); } },
            { "--container", "CONTAINER",
                [] {
                    return std::vector<std::string> { "avi", "mkv", "raw" };
                } },
            { "--resolution", "WxH", {} },
            { "--range", "FIRST-LAST", {} },
            { "--map", "FLAGS", [] { return LineMap::names(); } },
            { "--output", "FILE", {}, true },
            { "--log", "FILE", {}, true },
        };
        return kinds;
    }

    // The words a positional argument takes, by its name.
    std::vector<std::string> positionalWords(const std::string &name)
    {
        if (name == "LINE")
            return gpioLineWords();
        if (name == "LEVELS")
            return gpioAssignmentWords();
        if (name == "NAME")
            return controlNames();
        if (name == "STATE")
            return { "on", "off" };
        return {};
    }

    const ValueKind *kindOf(const CLI::Option *o)
    {
        for (const ValueKind &k : valueKinds())
            for (const std::string &n : o->get_lnames())
                if ("--" + n == k.option)
                    return &k;
        return nullptr;
    }

    bool takesValue(const CLI::Option *o)
    {
        return !o->get_positional() && o->get_items_expected_max() > 0;
    }

    bool isHelp(const CLI::Option *o)
    {
        return o->get_name() == "--help" || o->get_name() == "-h,--help" || o->get_name().empty();
    }

    std::vector<const CLI::App *> subcommandsOf(const CLI::App *cmd)
    {
        std::vector<const CLI::App *> subs;
        for (const CLI::App *s : cmd->get_subcommands({}))
            subs.push_back(s);
        return subs;
    }

    std::string joined(const std::vector<std::string> &words, const char *separator)
    {
        std::string t;
        for (const std::string &w : words)
            t += (t.empty() ? "" : separator) + w;
        return t;
    }

    std::string subcommandNames(const CLI::App *cmd)
    {
        std::vector<std::string> names;
        for (const CLI::App *s : subcommandsOf(cmd))
            names.push_back(s->get_name());
        return joined(names, ", ");
    }

    std::string pathOf(const CLI::App *cmd)
    {
        std::string path;
        for (const CLI::App *c = cmd; c && c->get_parent(); c = c->get_parent())
            path = c->get_name() + (path.empty() ? "" : " " + path);
        return path;
    }

    // ---- reference ----

    std::string positionalUsage(const CLI::App *cmd)
    {
        std::string u;
        if (!cmd->get_options([](const CLI::Option *o) { return !o->get_positional() && !isHelp(o); }).empty())
            u += " [OPTIONS]";
        for (const CLI::Option *o : cmd->get_options([](const CLI::Option *o) { return o->get_positional(); })) {
            std::string name = o->get_name() + (o->get_items_expected_max() > 1 ? "..." : "");
            u += " " + (o->get_required() ? name : "[" + name + "]");
        }
        return u;
    }

    // One entry in the layout of an option list: "  TAG  description", the description in column 30.
    void item(std::ostream &out, const std::string &tag, const std::string &description)
    {
        out << "  " << tag;
        if (tag.size() + 2 < 28)
            out << std::string(28 - tag.size(), ' ');
        else
            out << "\n" << std::string(30, ' ');
        out << description << "\n";
    }

    void describeOptions(std::ostream &out, const CLI::App *cmd)
    {
        for (const CLI::Option *o : cmd->get_options()) {
            if (isHelp(o) || o->get_group().empty())
                continue;
            std::string name = o->get_name(false, true);
            if (o->get_positional())
                name = o->get_name();
            else if (takesValue(o))
                name += " " + o->get_type_name();
            item(out, name, o->get_description());
        }
    }

    void describeCommand(std::ostream &out, const CLI::App *cmd, const std::string &path)
    {
        const auto subs = subcommandsOf(cmd);
        item(out,
            path
                + (subs.empty()                             ? positionalUsage(cmd)
                        : cmd->get_require_subcommand_min() ? " COMMAND"
                                                            : " [COMMAND]"),
            cmd->get_description());
        describeOptions(out, cmd);
        for (const CLI::App *sub : subs)
            describeCommand(out, sub, path + " " + sub->get_name());
    }

    // ---- completion ----

    void addUnique(std::vector<std::string> &to, const std::string &word)
    {
        if (std::find(to.begin(), to.end(), word) == to.end())
            to.push_back(word);
    }

    std::vector<std::string> optionWords(const CLI::Option *o)
    {
        std::vector<std::string> w;
        for (const std::string &s : o->get_snames())
            w.push_back("-" + s);
        for (const std::string &l : o->get_lnames())
            w.push_back("--" + l);
        return w;
    }

    // The options that make sense after a command: the top level's, but not its help or version.
    bool carriedDown(const CLI::Option *o)
    {
        const std::string n = o->get_name();
        return !o->get_positional() && !isHelp(o) && !o->get_group().empty() && n != "--help-all" && n != "-V,--version"
            && n != "--version";
    }

    void collectOptions(const CLI::App *cmd, std::vector<const CLI::Option *> &out)
    {
        for (const CLI::Option *o : cmd->get_options())
            if (std::find(out.begin(), out.end(), o) == out.end())
                out.push_back(o);
        for (const CLI::App *s : subcommandsOf(cmd))
            collectOptions(s, out);
    }

    std::string quoted(const std::string &words)
    {
        return "\"" + words + "\"";
    }

    void completionCases(std::ostream &out, const CLI::App *cmd, const CLI::App &top)
    {
        std::vector<std::string> opts;
        for (const CLI::Option *o : cmd->get_options())
            if (!o->get_positional() && !o->get_group().empty())
                for (const std::string &w : optionWords(o))
                    addUnique(opts, w);
        if (cmd != &top)
            for (const CLI::Option *o : top.get_options())
                if (carriedDown(o))
                    for (const std::string &w : optionWords(o))
                        addUnique(opts, w);

        out << "    " << quoted(pathOf(cmd)) << ")\n        opts=" << quoted(joined(opts, " ")) << "\n";
        const auto subs = subcommandsOf(cmd);
        if (!subs.empty()) {
            std::vector<std::string> names;
            for (const CLI::App *s : subs)
                names.push_back(s->get_name());
            out << "        [[ $pos -eq 0 ]] && words=" << quoted(joined(names, " ")) << "\n";
        }
        int index = 0;
        for (const CLI::Option *o : cmd->get_options([](const CLI::Option *o) { return o->get_positional(); })) {
            const std::vector<std::string> words = positionalWords(o->get_name());
            const bool many = o->get_items_expected_max() > 1;
            if (!words.empty())
                out << "        [[ $pos " << (many ? "-ge " : "-eq ") << index
                    << " ]] && words=" << quoted(joined(words, " ")) << "\n";
            ++index;
        }
        out << "        ;;\n";
        for (const CLI::App *s : subs)
            completionCases(out, s, top);
    }

    void collectPaths(const CLI::App *cmd, std::vector<std::string> &paths)
    {
        for (const CLI::App *s : subcommandsOf(cmd)) {
            paths.push_back(quoted(pathOf(s)));
            collectPaths(s, paths);
        }
    }

} // namespace

void applyValueKinds(CLI::App &app)
{
    for (CLI::Option *o : app.get_options()) {
        if (!takesValue(o))
            continue;
        const ValueKind *k = kindOf(o);
        if (!k)
            continue;
        // The description says the range; the validators' own names would only repeat it. A time
        // in seconds has one check, which covers what any other would.
        for (int i = 0;; ++i) {
            try {
                CLI::Validator *v = o->get_validator(i);
                v->description("");
                if (k->seconds)
                    v->active(false);
            } catch (const CLI::OptionNotFound &) {
                break;
            }
        }
        o->type_name(k->typeName);
        if (k->seconds)
            o->check(secondsCheck());
    }
    for (CLI::App *sub : app.get_subcommands([](CLI::App *) { return true; }))
        applyValueKinds(*sub);
}

std::string reference(const CLI::App &app)
{
    std::ostringstream out;
    out << app.help();
    for (const CLI::App *cmd : subcommandsOf(&app)) {
        out << "\nCommand " << cmd->get_name() << ":\n";
        describeCommand(out, cmd, "zoqhox-ctl " + cmd->get_name());
    }
    return out.str();
}

std::string bashCompletion(const CLI::App &app)
{
    std::vector<const CLI::Option *> all;
    collectOptions(&app, all);
    std::vector<std::string> valued, files, noWords;
    std::ostringstream values;
    for (const CLI::Option *o : all) {
        if (!takesValue(o))
            continue;
        const ValueKind *k = kindOf(o);
        const std::string names = joined(optionWords(o), "|");
        if (std::find(valued.begin(), valued.end(), names) != valued.end())
            continue; // the same option in another command
        valued.push_back(names);
        if (k && k->files)
            addUnique(files, names);
        else if (k && k->words)
            values << "    " << names << ")\n        COMPREPLY=($(compgen -W " << quoted(joined(k->words(), " "))
                   << " -- \"$cur\"))\n        return\n        ;;\n";
        else
            addUnique(noWords, names);
    }
    std::vector<std::string> paths;
    collectPaths(&app, paths);

    std::ostringstream out;
    out << "# SPDX-FileCopyrightText: 2026 The Ostrel developers\n"
           "# SPDX-License-Identifier: GPL-2.0-or-later\n"
           "# bash completion for zoqhox-ctl, made by zoqhox-ctl --bash-completion from its own command table\n"
           "_zoqhox_ctl()\n{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local path=\"\" pos=0 i w next\n"
           "    # The command path and the count of positional words after it.\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        w=${COMP_WORDS[i]}\n"
           "        case $w in\n"
           "        "
        << joined(valued, "|")
        << ") ((i++)) ;;\n"
           "        -*) ;;\n"
           "        *)\n"
           "            next=\"${path:+$path }$w\"\n"
           "            case $next in\n"
           "            "
        << joined(paths, "|")
        << ") [[ $pos -eq 0 ]] && path=$next || ((pos++)) ;;\n"
           "            *) ((pos++)) ;;\n"
           "            esac\n"
           "            ;;\n"
           "        esac\n"
           "    done\n\n"
           "    case $prev in\n"
        << values.str();
    if (!files.empty())
        out << "    " << joined(files, "|")
            << ")\n        COMPREPLY=($(compgen -f -- \"$cur\"))\n        return\n        ;;\n";
    if (!noWords.empty())
        out << "    " << joined(noWords, "|") << ")\n        COMPREPLY=()\n        return\n        ;;\n";
    out << "    esac\n\n"
           "    local opts=\"\" words=\"\"\n"
           "    case $path in\n";
    completionCases(out, &app, app);
    out << "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -F _zoqhox_ctl zoqhox-ctl\n";
    return out.str();
}

void checkCommandWords(const CLI::App &app, int argc, const char *const *argv)
{
    const CLI::App *cmd = &app;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--")
            return;
        if (!a.empty() && a[0] == '-') {
            // An option of this command or, falling through, of one above it; skip its value.
            const std::string name = a.substr(0, a.find('='));
            for (const CLI::App *c = cmd; c; c = c->get_parent()) {
                const CLI::Option *o = c->get_option_no_throw(name);
                if (o) {
                    if (takesValue(o) && a.find('=') == std::string::npos)
                        ++i;
                    break;
                }
            }
            continue;
        }
        const auto subs = subcommandsOf(cmd);
        if (subs.empty())
            return;
        const auto it = std::find_if(subs.begin(), subs.end(), [&](const CLI::App *s) { return s->check_name(a); });
        if (it != subs.end()) {
            cmd = *it;
            continue;
        }
        if (cmd == &app)
            throw UsageError("unknown command '" + a + "' (commands: " + subcommandNames(cmd) + ")");
        throw UsageError(
            "unknown subcommand '" + a + "' of " + pathOf(cmd) + " (subcommands: " + subcommandNames(cmd) + ")");
    }
}

std::string subcommandRequired(const CLI::App &app)
{
    const CLI::App *cmd = &app;
    for (;;) {
        const auto parsed = cmd->get_subcommands();
        if (parsed.empty())
            break;
        cmd = parsed.front();
    }
    if (cmd == &app)
        return "a command is required (commands: " + subcommandNames(cmd) + ")";
    return pathOf(cmd) + ": a subcommand is required (subcommands: " + subcommandNames(cmd) + ")";
}

} // namespace ctl
