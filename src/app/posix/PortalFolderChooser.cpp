/*
 * Asks the desktop portal's file chooser for one folder and blocks the calling thread until an
 * answer comes. Ask opens a private session-bus connection under a thread-default main context of
 * its own, so signal callbacks run only while it iterates that context. Before calling OpenFile it
 * subscribes to the Response it predicts from its unique name and a fresh token, to the portal
 * leaving the bus, and to the connection closing. Every callback ends one shared Wait, and the
 * first to end it decides the answer. Teardown order matters: subscriptions and the closed handler
 * go before the bus closes, and the context drains while Wait still exists.
 */
#include "app/PortalFolderChooser.h"

#include "diag/Log.h"
#include "support/SysUtils.h"

#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace app {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// Response codes of org.freedesktop.portal.Request.Response.
constexpr guint32 kResponseSuccess = 0;
constexpr guint32 kResponseCancelled = 1;

// Deleters for unique_ptr, so a connection or reply is released on every return path.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Connection = std::unique_ptr<GDBusConnection, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, GErrorFree>;

struct GVariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, GVariantUnref>;

// A main context of this thread for the length of one request: the bus
// delivers our signal callbacks there, and only while we iterate it.
class ThreadContext {
public:
    // Pushed before connecting and subscribing: GDBus delivers signal callbacks in the
    // thread-default context current when they are subscribed.
    ThreadContext() : m_context(g_main_context_new()) { g_main_context_push_thread_default(m_context); }
    ~ThreadContext()
    {
        // Callbacks already queued (and the frees of unsubscribed ones) run now,
        // while what they point to still exists.
        while (g_main_context_iteration(m_context, FALSE)) {
        }
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    // Blocks until at least one event is dispatched. Ask loops on it with no timeout, so a portal
    // that never answers holds the thread.
    void WaitForEvent() { g_main_context_iteration(m_context, TRUE); }

private:
    GMainContext* m_context;
};

// What the request is waiting for; the signal callbacks end it.
struct Wait {
    bool ended = false;
    FolderAnswer answer;

    // The first caller wins. For example, if Response arrives and the portal then leaves the bus,
    // the later NoChooser is ignored.
    void End(FolderAnswer result)
    {
        if (ended)
            return;
        ended = true;
        answer = std::move(result);
    }
};

// The path of the Request object the portal makes for our handle_token: our
// unique name without its ':' and with '_' for '.', then the token.
std::string RequestPathFor(const char* uniqueName, const std::string& token)
{
    // Example: unique name ":1.42" with token "svassistant3" gives
    // /org/freedesktop/portal/desktop/request/1_42/svassistant3.
    std::string sender = uniqueName[0] == ':' ? uniqueName + 1 : uniqueName;
    std::replace(sender.begin(), sender.end(), '.', '_');
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// A token of our own for each request, so that two requests never share a path.
std::string NextHandleToken()
{
    // Atomic because Ask may run on several worker threads at once.
    static std::atomic<unsigned> s_counter{0};
    return "svassistant" + std::to_string(++s_counter);
}

FolderAnswer AnswerOfResponse(guint32 response, GVariant* results)
{
    if (response == kResponseCancelled) {
        SVLOG("ChooseFolder cancelled in the desktop portal");
        return FolderAnswer::Cancelled();
    }
    // Any code other than 0 or 1 (the portal uses 2 for other ends) makes the caller try the next
    // chooser.
    if (response != kResponseSuccess) {
        SVLOG("ChooseFolder: the desktop portal ended the request without asking (response %u)", response);
        return FolderAnswer::NoChooser();
    }
    // "^a&s" gives a newly allocated array whose strings are borrowed from results. Only the array
    // is g_free'd, and the first URI is copied before results is released by the caller.
    const gchar** uris = nullptr;
    // A success without any URI counts as a cancel, not NoChooser, so no other chooser is tried.
    if (!g_variant_lookup(results, "uris", "^a&s", &uris) || !uris || !uris[0]) {
        g_free(uris);
        SVLOG("ChooseFolder: the desktop portal answered without a folder");
        return FolderAnswer::Cancelled();
    }
    const std::string uri = uris[0];
    g_free(uris);
    const std::wstring folder = CPortalFolderChooser::FolderOfUri(uri);
    if (folder.empty()) {
        SVLOG("ChooseFolder ignores an answer that is not a local folder: %s", uri.c_str());
        return FolderAnswer::Cancelled();
    }
    SVLOGW(L"ChooseFolder chose %s", folder.c_str());
    return FolderAnswer::Chosen(folder);
}

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                gpointer waitPointer)
{
    guint32 response = 2;
    GVariant* results = nullptr;
    // "@a{sv}" yields a new reference to results, released once AnswerOfResponse has copied what
    // it needs.
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    static_cast<Wait*>(waitPointer)->End(AnswerOfResponse(response, results));
    g_variant_unref(results);
}

void OnNameOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer waitPointer)
{
    const gchar* name = nullptr;
    const gchar* oldOwner = nullptr;
    const gchar* newOwner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
    // Only a loss of owner counts: a non-empty old owner and an empty new one. A portal that
    // starts or changes owner does not end the wait.
    if (std::strcmp(name, kPortalName) == 0 && *oldOwner && !*newOwner) {
        SVLOG("ChooseFolder: the desktop portal left the bus before answering");
        static_cast<Wait*>(waitPointer)->End(FolderAnswer::NoChooser());
    }
}

// Connected as a GObject signal on the connection rather than a bus subscription. Ask disconnects
// it before its own close_sync, so a normal close is not logged as a failure.
void OnClosed(GDBusConnection*, gboolean, GError*, gpointer waitPointer)
{
    SVLOG("ChooseFolder: the session bus closed before the desktop portal answered");
    static_cast<Wait*>(waitPointer)->End(FolderAnswer::NoChooser());
}

// Signal subscriptions that end with the request.
class Subscriptions {
public:
    explicit Subscriptions(GDBusConnection* bus) : m_bus(bus) {}
    // Runs before the bus is closed. Callbacks already queued may still run on the context later,
    // which is why Wait outlives the context.
    ~Subscriptions()
    {
        for (guint id : m_ids)
            g_dbus_connection_signal_unsubscribe(m_bus, id);
    }
    Subscriptions(const Subscriptions&) = delete;
    Subscriptions& operator=(const Subscriptions&) = delete;

    void Add(const char* sender, const char* interface, const char* member, const char* path, const char* arg0,
             GDBusSignalCallback callback, Wait& wait)
    {
        // The user data is the caller's Wait with no destroy notifier, so that Wait must outlive
        // both the subscription and the context's last iteration.
        m_ids.push_back(g_dbus_connection_signal_subscribe(m_bus, sender, interface, member, path, arg0,
                                                           G_DBUS_SIGNAL_FLAGS_NONE, callback, &wait, nullptr));
    }
    void ListenForResponse(const std::string& requestPath, Wait& wait)
    {
        Add(kPortalName, kRequestInterface, "Response", requestPath.c_str(), nullptr, OnResponse, wait);
    }

private:
    GDBusConnection* m_bus;
    std::vector<guint> m_ids;
};

// MESSAGE_BUS_CONNECTION makes the connection register with the bus and get a unique name, which
// RequestPathFor needs. On failure the error is logged and a null connection is returned.
Connection ConnectTo(const std::string& address)
{
    GError* error = nullptr;
    Connection bus(g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));
    if (!bus) {
        SVLOG("ChooseFolder cannot reach the session bus at %s: %s", address.c_str(), error->message);
        g_error_free(error);
    }
    return bus;
}

// OpenFile with our options; the path of the Request object, or empty (logged).
std::string OpenFile(GDBusConnection* bus, const CPortalFolderChooser::Request& request, const std::string& token)
{
    // The builder is ended by g_variant_new through &options, and the floating tuple is taken by
    // call_sync, so neither is freed here.
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&options, "{sv}", "directory", g_variant_new_boolean(TRUE));
    const std::string title = util::WideToMultiByte(request.title, util::CP_UTF8);
    GError* error = nullptr;
    // This only returns the Request object's path. The user's choice arrives later as its Response
    // signal.
    Variant reply(g_dbus_connection_call_sync(
        bus, kPortalName, kPortalPath, kFileChooserInterface, "OpenFile",
        g_variant_new("(ssa{sv})", request.parentWindow.c_str(), title.c_str(), &options), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error));
    if (!reply) {
        SVLOG("ChooseFolder: no desktop portal file chooser (%s)", error->message);
        g_error_free(error);
        return {};
    }
    const gchar* handle = nullptr;
    // "(&o)" borrows the path from reply; it is copied into the returned string before reply is
    // released.
    g_variant_get(reply.get(), "(&o)", &handle);
    return handle;
}

} // namespace

std::string CPortalFolderChooser::SessionBusAddress()
{
    // An explicit address wins. Otherwise the per-user socket is used only if it exists and is a
    // socket.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    const std::string socketPath = std::string(runtime) + "/bus";
    struct stat info {};
    if (::stat(socketPath.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return {};
    // Escaped so that characters with a meaning in D-Bus addresses, such as ',', ';' or '=', in
    // the runtime folder do not break the address.
    gchar* escaped = g_dbus_address_escape_value(socketPath.c_str());
    std::string address = std::string("unix:path=") + escaped;
    g_free(escaped);
    return address;
}

std::wstring CPortalFolderChooser::FolderOfUri(const std::string& uri)
{
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(uri.c_str(), &host, nullptr);
    const bool local = path && (!host || std::strcmp(host, "localhost") == 0);
    std::string folder = local ? path : "";
    g_free(path);
    g_free(host);
    if (folder.empty() || folder[0] != '/' || !g_utf8_validate(folder.c_str(), -1, nullptr))
        return {};
    // size > 1 keeps the root folder "/" as it is.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return util::MultiByteToWide(folder, util::CP_UTF8);
}

FolderAnswer CPortalFolderChooser::Ask(const Request& request)
{
    if (request.busAddress.empty()) {
        SVLOG("ChooseFolder: no session bus, so no desktop portal");
        return FolderAnswer::NoChooser();
    }
    Wait wait;   // outlives the context, whose last callbacks may still see it
    ThreadContext context;
    Connection bus = ConnectTo(request.busAddress);
    if (!bus)
        return FolderAnswer::NoChooser();
    {
        Subscriptions subscriptions(bus.get());
        const std::string token = NextHandleToken();
        // The path is predicted before OpenFile so that the subscription exists before the portal
        // can answer.
        const std::string expectedPath = RequestPathFor(g_dbus_connection_get_unique_name(bus.get()), token);
        subscriptions.ListenForResponse(expectedPath, wait);
        subscriptions.Add("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                          "/org/freedesktop/DBus", kPortalName, OnNameOwnerChanged, wait);
        const gulong closedHandler = g_signal_connect(bus.get(), "closed", G_CALLBACK(OnClosed), &wait);
        SVLOG("ChooseFolder asks the desktop portal (parent window \"%s\")", request.parentWindow.c_str());
        const std::string requestPath = OpenFile(bus.get(), request, token);
        // An empty path means the call failed. The Wait ends at once and the loop below never
        // blocks.
        if (requestPath.empty())
            wait.End(FolderAnswer::NoChooser());
        else if (requestPath != expectedPath)   // a portal older than handle_token
            subscriptions.ListenForResponse(requestPath, wait);
        while (!wait.ended)
            context.WaitForEvent();
        // Disconnected before closing so that our own close_sync cannot reach OnClosed.
        g_signal_handler_disconnect(bus.get(), closedHandler);
    }
    // The inner block has already removed the subscriptions. The connection is released when bus
    // goes out of scope, and the context then drains while wait is still alive.
    g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    return wait.answer;
}

} // namespace app
