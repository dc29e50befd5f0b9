/*
 * Builds the main window's webview from a given environment and ties it to the page files and the
 * bridge. start asks the environment for a controller, and the completion handler keeps it and
 * runs configure. configure sets the colour, bounds and browser settings and registers the
 * handlers for requests, navigations, new windows, permissions, closing, process failures,
 * document loads and messages. It then adds the bridge's script and opens the start page once that
 * script is registered. The shared counter document_ ties each bridge answer to the document that
 * asked, and the window-facing methods do nothing without a controller.
 */
#include "shell/webview2/webview.hpp"

#include <shlwapi.h>

#include <memory>

#include "platform/system_error.hpp"
#include "platform/win32/wide.hpp"
#include "shell/webview2/messages.hpp"
#include "shell/webview2/page_origin.hpp"
#include "shell/webview2/window_rules.hpp"

namespace velmar::shell::webview2 {
namespace {

using platform::win32::to_utf8;

// Navigations of any frame stay on our origin: a link or a dropped file would otherwise put
// foreign content where the bridge is. Links meant for outside reach the default handler
// through the opener's page script.
Com<ICoreWebView2NavigationStartingEventHandler> navigation_guard() {
    return make_handler<ICoreWebView2NavigationStartingEventHandler>(
        std::function<HRESULT(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*)>(
            [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                CoText uri;
                // A URI that cannot be read is cancelled as well, so only an address that
                // is_page_url accepts goes ahead.
                if (FAILED(args->get_Uri(uri.put())) || !is_page_url(to_utf8(uri.get()))) {
                    args->put_Cancel(TRUE);
                }
                return S_OK;
            }));
}

}  // namespace

void Webview::start(ICoreWebView2Environment* environment, FramelessWindow& window,
                    const AppContext& context, Bridge& bridge, Ready ready) {
    // Kept for the reload that on_process_failed posts later, so the window must outlive the
    // webview.
    window_ = &window;
    creation_failure_.reset();
    // Raising the counter makes answers still owed to the previous webview's page mismatch and be
    // dropped.
    ++*document_;
    environment_ = Com<ICoreWebView2Environment>::borrow(environment);
    auto created = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        std::function<HRESULT(HRESULT, ICoreWebView2Controller*)>(
            [this, &window, &context, &bridge, ready](HRESULT result,
                                                      ICoreWebView2Controller* controller) {
                if (FAILED(result) || !controller) {
                    // A success without a controller is recorded as E_FAIL, so creation_failure_
                    // always holds a failing HRESULT.
                    creation_failure_ = FAILED(result) ? result : E_FAIL;
                    ready(checked(FAILED(result) ? result : E_FAIL, "无法创建网页视图"));
                    return S_OK;
                }
                controller_ = Com<ICoreWebView2Controller>::borrow(controller);
                // Only a failure of configure is reported here; on success, ready comes later from
                // the script's completion handler.
                if (auto done = configure(window, context, bridge, ready); !done) ready(done);
                return S_OK;
            }));
    // A failure of the call itself is recorded and reported here; failures after the call arrive
    // through the handler.
    const HRESULT hr = environment_->CreateCoreWebView2Controller(window.handle(), created.get());
    if (FAILED(hr)) {
        creation_failure_ = hr;
        ready(checked(hr, "无法创建网页视图"));
    }
}

Outcome<Done> Webview::configure(FramelessWindow& window, const AppContext& context, Bridge& bridge,
                                 Ready ready) {
    // Before anything is shown: the page's cream, not the browser's white, until it paints.
    if (auto coloured = controller_.as<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
        coloured->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{
            255, page_background.red, page_background.green, page_background.blue});
    }
    controller_->put_Bounds(window.webview_rect());
    // Without the core view nothing else can be registered, so the failure returns to start's
    // handler, which passes it to ready.
    if (auto got = checked(controller_->get_CoreWebView2(view_.put()), "网页视图缺失"); !got)
        return got;
    apply_settings();

    // The token is overwritten by each registration, because no handler is removed one by one;
    // they all end with the controller.
    EventRegistrationToken token{};
    // Every request under page_origin, in any context (document, script, image, fetch), is
    // answered by serve, so the page's files never come from the network.
    view_->AddWebResourceRequestedFilter(wide(std::string(page_origin) + "/*").c_str(),
                                         COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    view_->add_WebResourceRequested(
        make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
            std::function<HRESULT(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*)>(
                [this, &context](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                    serve(args, context);
                    return S_OK;
                }))
            .get(),
        &token);
    // The top document and its frames have separate events, so both get the guard.
    view_->add_NavigationStarting(navigation_guard().get(), &token);
    view_->add_FrameNavigationStarting(navigation_guard().get(), &token);
    // No second window: a link meant for one goes to the opener's page script or nowhere.
    view_->add_NewWindowRequested(
        make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
            std::function<HRESULT(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*)>(
                [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                    // Marked handled without a new window being supplied, so the runtime opens
                    // none.
                    args->put_Handled(TRUE);
                    return S_OK;
                }))
            .get(),
        &token);
    // The page needs no device, location or clipboard-reading permission of the browser.
    view_->add_PermissionRequested(
        make_handler<ICoreWebView2PermissionRequestedEventHandler>(
            std::function<HRESULT(ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs*)>(
                [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
                    // Denied without asking the user.
                    args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
                    return S_OK;
                }))
            .get(),
        &token);
    view_->add_WindowCloseRequested(
        make_handler<ICoreWebView2WindowCloseRequestedEventHandler>(
            std::function<HRESULT(ICoreWebView2*, IUnknown*)>([this](ICoreWebView2*, IUnknown*) {
                // When unset, the page's window.close() does nothing.
                if (on_close_requested) on_close_requested();
                return S_OK;
            }))
            .get(),
        &token);
    view_->add_ProcessFailed(
        make_handler<ICoreWebView2ProcessFailedEventHandler>(
            std::function<HRESULT(ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*)>(
                [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                    on_process_failed(args);
                    return S_OK;
                }))
            .get(),
        &token);
    // Each new document (a reload too, but no change of the address's fragment) starts its
    // calls' numbers afresh: an answer still on its way to the one before would settle the new
    // document's call of the same number, so it is dropped.
    view_->add_ContentLoading(
        make_handler<ICoreWebView2ContentLoadingEventHandler>(
            std::function<HRESULT(ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*)>(
                [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
                    // Example: a page of document 3 asks call 7, then reloads, so the counter is
                    // 4. When the answer to call 7 arrives, 4 differs from 3 and it is dropped.
                    ++*document_;
                    return S_OK;
                }))
            .get(),
        &token);
    // Only the top document's messages arrive here (frames have events of their own, which we
    // do not take); the bridge still checks the document's address.
    view_->add_WebMessageReceived(
        make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
            std::function<HRESULT(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*)>(
                [this, &bridge](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                    CoText source, json;
                    // The source is passed on as read, without checking the result; the bridge
                    // makes its own check of it.
                    args->get_Source(source.put());
                    if (FAILED(args->get_WebMessageAsJson(json.put()))) return S_OK;
                    auto envelope = read_envelope(to_utf8(json.get()));
                    if (!envelope) return S_OK;  // not one of our calls: nothing to answer
                    // The reply keeps its own reference to the view and to the counter, and
                    // nothing of this Webview.
                    Com<ICoreWebView2> view = view_;
                    const std::uint64_t seq = envelope->seq;
                    // Answers arrive on this thread, as the events do.
                    const std::uint64_t asking = *document_;
                    bridge.handle(
                        envelope->text, MessageSource{to_utf8(source.get()), true},
                        [view, seq, asking, current = document_](Reply reply) {
                            // Dropped once a new document has loaded or start has run again since
                            // the question.
                            if (*current != asking) return;
                            view->PostWebMessageAsJson(wide(answer_message(seq, reply)).c_str());
                        });
                    return S_OK;
                }))
            .get(),
        &token);

    // The start page is opened once the bridge's script is sure to run in it.
    const WindowConfig* config = context.config.window("main");
    // Without a configuration for window "main", the page index.html is opened.
    const std::wstring start = wide(start_address(config ? config->url : "index.html"));
    const std::wstring script = wide(top_frame_only(bridge.page_script(transport_script())));
    // A failure to add the script returns at once. Otherwise ready later gets the result of
    // Navigate, where success means the page is on its way, not that it has loaded.
    return checked(
        view_->AddScriptToExecuteOnDocumentCreated(
            script.c_str(),
            make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                std::function<HRESULT(HRESULT, LPCWSTR)>(
                    [this, start, ready](HRESULT result, LPCWSTR) {
                        if (FAILED(result)) {
                            ready(checked(result, "无法添加页面脚本"));
                        } else {
                            ready(checked(view_->Navigate(start.c_str()), "无法打开起始页"));
                        }
                        return S_OK;
                    }))
                .get()),
        "无法添加页面脚本");
}

void Webview::apply_settings() {
    Com<ICoreWebView2Settings> settings;
    // Without settings nothing is applied: the browser's defaults stay and no error is reported.
    if (FAILED(view_->get_Settings(settings.put())) || !settings) return;
    settings->put_IsScriptEnabled(TRUE);
    settings->put_IsWebMessageEnabled(TRUE);
    // Host objects are off, so the page reaches the program only through web messages.
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDevToolsEnabled(settings_.dev_tools);
    settings->put_IsZoomControlEnabled(settings_.zoom);
    // Runtimes without ICoreWebView2Settings3 keep the browser keys at their default, and those
    // without Settings5 do the same for pinch zoom.
    if (auto keys = settings.as<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3)) {
        keys->put_AreBrowserAcceleratorKeysEnabled(settings_.browser_keys);
    }
    if (auto pinch = settings.as<ICoreWebView2Settings5>(IID_ICoreWebView2Settings5)) {
        pinch->put_IsPinchZoomEnabled(settings_.pinch_zoom);
    }
    // The default menus stay on for text fields; a runtime that cannot tell us the menu's
    // target shows none at all.
    if (!settings_.any_menu && !filter_context_menu()) {
        settings->put_AreDefaultContextMenusEnabled(FALSE);
    }
}

// Back, Reload, Save as and Print mean nothing in a tool's window (Reload would start a scan);
// text fields keep their editing menu, as in the Linux window.
bool Webview::filter_context_menu() {
    auto menus = view_.as<ICoreWebView2_11>(IID_ICoreWebView2_11);
    // ContextMenuRequested comes with ICoreWebView2_11; false makes apply_settings turn every
    // default menu off.
    if (!menus) return false;
    EventRegistrationToken token{};
    return SUCCEEDED(menus->add_ContextMenuRequested(
        make_handler<ICoreWebView2ContextMenuRequestedEventHandler>(
            std::function<HRESULT(ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs*)>(
                [this](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) {
                    Com<ICoreWebView2ContextMenuTarget> target;
                    BOOL editable = FALSE;
                    // When the target cannot be read, editable stays FALSE, so with any_menu false
                    // no menu opens.
                    if (SUCCEEDED(args->get_ContextMenuTarget(target.put())) && target) {
                        target->get_IsEditable(&editable);
                    }
                    // Example with any_menu false: a text field gives editable TRUE and its menu
                    // opens; the page's background is marked handled and shows none.
                    if (!shows_context_menu(settings_, editable)) args->put_Handled(TRUE);
                    return S_OK;
                }))
            .get(),
        &token));
}

void Webview::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    // When the kind cannot be read, the failure is ignored.
    if (FAILED(args->get_ProcessFailedKind(&kind))) return;
    // -1 remains when the event gives no reason (no Args2), and failure_reason_text answers its
    // default text for it.
    int reason = -1;
    auto told =
        Com<ICoreWebView2ProcessFailedEventArgs>::borrow(args)
            .as<ICoreWebView2ProcessFailedEventArgs2>(IID_ICoreWebView2ProcessFailedEventArgs2);
    COREWEBVIEW2_PROCESS_FAILED_REASON why{};
    if (told && SUCCEEDED(told->get_Reason(&why))) reason = static_cast<int>(why);
    // The runtime's kind is cast directly, since FailedProcess takes its values.
    switch (response_to(static_cast<FailedProcess>(kind))) {
        case FailureResponse::none:
            return;
        case FailureResponse::new_webview:
            if (on_lost) on_lost("网页视图的浏览器进程" + failure_reason_text(reason));
            return;
        case FailureResponse::reload_page:
            // recovery_ is asked with the current time; give_up ends the webview through on_lost
            // instead of reloading.
            if (recovery_.after_end(PageRecovery::Clock::now()) == PageRecovery::Step::give_up) {
                if (on_lost) on_lost("页面的渲染进程在一分钟内再次" + failure_reason_text(reason));
                return;
            }
            // A new scan starts with the page, as at start-up. Not inside the runtime's event.
            window_->post([this] {
                if (view_) view_->Reload();
            });
            return;
    }
}

void Webview::serve(ICoreWebView2WebResourceRequestedEventArgs* args, const AppContext& context) {
    Com<ICoreWebView2WebResourceRequest> request;
    CoText uri;
    // When the request or its URI cannot be read, no response is set.
    if (FAILED(args->get_Request(request.put())) || FAILED(request->get_Uri(uri.put()))) return;
    std::optional<Asset> asset;
    // An address with no asset key, or a key the assets lack, gets a 404 with an empty body.
    if (auto key = asset_key_for(to_utf8(uri.get()))) asset = context.assets.lookup(*key);

    const std::string_view body = asset ? std::string_view(asset->bytes) : std::string_view();
    // SHCreateMemStream copies the bytes, so the stream does not depend on the asset's lifetime.
    Com<IStream> stream(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                          static_cast<UINT>(body.size())));
    const std::wstring headers = wide(response_headers(asset ? asset->content_type : ""));
    Com<ICoreWebView2WebResourceResponse> response;
    // When the response cannot be created, none is set for the request.
    if (SUCCEEDED(environment_->CreateWebResourceResponse(stream.get(), asset ? 200 : 404,
                                                          asset ? L"OK" : L"Not Found",
                                                          headers.c_str(), response.put()))) {
        args->put_Response(response.get());
    }
}

void Webview::fit(const RECT& bounds) {
    // This and the next three methods do nothing before a controller exists or after close().
    if (controller_) controller_->put_Bounds(bounds);
}

void Webview::set_visible(bool visible) {
    if (controller_) controller_->put_IsVisible(visible ? TRUE : FALSE);
}

void Webview::window_moved() {
    if (controller_) controller_->NotifyParentWindowPositionChanged();
}

void Webview::focus() {
    if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void Webview::close() {
    // Both references are dropped, so posted reloads find no view, and start may later build a new
    // webview.
    if (controller_) controller_->Close();
    controller_ = {};
    view_ = {};
}

}  // namespace velmar::shell::webview2
