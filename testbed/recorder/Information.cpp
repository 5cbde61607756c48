/*
 * Answers a client's questions about the recorder from the settings and the web port.
 * AnswerInformation compares the request with the known programs, actions and table names, and
 * replies with key=value lines, a bare version or JSON. When none fits it returns false and has
 * sent nothing, so the caller is still free to reply. Status is the whole answer to a connection
 * query that ends with "&keepalive", and the base on which ConnectionInformation builds the full
 * one.
 */
#include "recorder/Information.h"

#include "recorder/Json.h"

namespace sim {
namespace {

std::string ProductDefinition(const Settings& settings)
{
    // The alarm inputs are reported as one for each channel, and the video output as one whatever
    // the settings.
    return Line("Channels", settings.channels) + Line("VideoOut", 1) + Line("AlarmIn", settings.channels) +
           Line("AlarmOut", settings.relays) + Line("AudioIn", settings.audioInputs) +
           Line("DeviceName", settings.model);
}

std::string PtzConfiguration(const Settings& settings)
{
    std::string text;
    // Each channel has one bit in the mask: a mask of 5 gives DOME1 for channels 0 and 2, and NONE
    // for the others. The limit keeps the shift below 32, so channels from 32 on get no line.
    for (int channel = 0; channel < std::min(settings.channels, std::numeric_limits<uint32_t>::digits); ++channel)
        text += Line("table.Ptz[" + std::to_string(channel) + "].ProtocolName",
                     settings.ptzChannels >> channel & 1 ? "DOME1" : "NONE");
    return text;
}

Json::Value Describe(const DstChange& change)
{
    Json::Value value;
    value["Month"] = change.month;
    value["Week"] = change.week;
    value["Day"] = change.weekday;
    value["Hour"] = change.hour;
    value["Minute"] = change.minute;
    return value;
}

Json::Value Status(const Settings& settings)
{
    Json::Value status;
    // The zone's offset is added before formatting. No daylight saving offset is added here; the
    // reply gives its switch and its two changes separately.
    status["time"] = FormatTime(settings.Now() + settings.timeZone);
    // Sent as text, not as a JSON boolean.
    status["dst"]["DSTEnable"] = settings.dst ? "True" : "False";
    status["dst"]["DSTStart"] = Describe(settings.dstStart);
    status["dst"]["DSTEnd"] = Describe(settings.dstEnd);
    status["alarmout"] = settings.activeRelays;
    return status;
}

Json::Value ConnectionInformation(const Settings& settings)
{
    auto information = Status(settings);
    information["network"]["ip"] = settings.address;
    information["network"]["mac"] = settings.mac;
    information["timezone"] = static_cast<int>(settings.timeZone.count());
    information["alarmin"] = settings.controllableAlarms;
    information["alarmlocal"] = settings.alarms;
    information["videoloss"] = settings.videoLoss;
    information["videomotion"] = settings.motion;
    for (const auto& user : settings.users) {
        // append returns a reference to the new element, so the lines below fill it in place.
        auto& entry = information["user"].append(Json::objectValue);
        entry["Name"] = user.name;
        // Made an array at the start, so that a user without rights gets an empty list and not a
        // missing key.
        entry["AuthorityList"] = Json::arrayValue;
        for (const int right : user.rights)
            entry["AuthorityList"].append(right);
    }
    // For the same reason, both are arrays even when there are no channels.
    information["chtitle"] = information["color"] = Json::arrayValue;
    for (int channel = 0; channel < settings.channels; ++channel) {
        // There may be fewer titles than channels: with two titles and four channels, the last two
        // are called "Camera 3" and "Camera 4".
        const bool titled = channel < std::ssize(settings.titles);
        information["chtitle"].append(titled ? settings.titles[channel] : "Camera " + std::to_string(channel + 1));
        // Indexing one past the end makes the array grow, so the entries stay in step with the
        // titles.
        information["color"][channel]["Brightness"] = settings.brightness;
        information["color"][channel]["Contrast"] = settings.contrast;
    }
    return information;
}

}  // namespace

bool AnswerInformation(Exchange& exchange, const Settings& settings, uint16_t webPort)
{
    const auto& request = exchange.GetRequest();
    // Empty for any request but getConfig, so that a `name` parameter sent with another action
    // cannot select a table below.
    const auto table = exchange.Asks("configManager", "getConfig") ? request.Parameter("name") : "";
    if (exchange.Asks("magicBox", "getProductDefinition"))
        exchange.Reply(ProductDefinition(settings));
    else if (exchange.Asks("magicBox", "getFirmwareVersion"))
        exchange.Reply(settings.firmwareVersion + "\r\n");
    else if (exchange.Asks("magicBox", "getSoftwareVersion"))
        exchange.Reply(settings.softwareVersion + "\r\n");
    else if (exchange.Asks("magicBox", "getConnectInfo"))
        exchange.Reply(
            JsonText(request.path.ends_with("&keepalive") ? Status(settings) : ConnectionInformation(settings)));
    else if (table == "General")
        exchange.Reply(Line("table.General.MachineName", settings.name));
    else if (table == "Ptz")
        exchange.Reply(PtzConfiguration(settings));
    else if (table == "Web")
        exchange.Reply(Line("table.Web.Port", webPort));
    else
        return false;
    return true;
}

}  // namespace sim
