import { Suspense, useCallback, useEffect, useLayoutEffect, useRef, useState, type WheelEvent } from "react";
import { ErrorRow, MoodLogo, ThemeSwitch, Toast } from "../controls";
import { api, clockTimeText, errorText, formatDate, Icon, translate, useLanguage, useLiveQuery } from "../../shared";
import {
  isSettingsSection,
  navigate,
  pageFromHash,
  pageLabel,
  ROBOT_NAME,
  settingsSections,
  supportPages,
  workspacePages,
  type PageId,
} from "./pages";
import { usePageTree } from "./DraftsProvider";
import { PageMemoryContext } from "./pageMemory";
import { routes, type FrameProps } from "./routes";
import { useStatusLine, type StatusMessage } from "./statusLine";
import { useSidebarFit } from "./useSidebarFit";

const profileScope = ["profile"];
const quietScope = ["quiet"];
const profileQuery = () => api.profileGet();
const quietQuery = () => api.quietGet();

export function WorkspaceApp() {
  useLanguage();
  const [page, setPage] = useState<PageId>(pageFromHash);
  const [profile, refreshProfile, profileError] = useLiveQuery(profileQuery, profileScope);
  const [quiet, refreshQuiet, quietError] = useLiveQuery(quietQuery, quietScope);
  // The failure of an undo shows in the same line, so the two refer to each other.
  const failRef = useRef<(failure: unknown) => void>(() => undefined);
  const status = useStatusLine((failure) => failRef.current(failure));
  const notify = status.show;

  useEffect(() => {
    const onHash = () => setPage(pageFromHash());
    window.addEventListener("hashchange", onHash);
    return () => window.removeEventListener("hashchange", onHash);
  }, []);

  const fail = useCallback((failure: unknown) => notify({ text: errorText(failure) }), [notify]);
  useLayoutEffect(() => {
    failRef.current = fail;
  }, [fail]);

  const pausedUntilMs = quietError ? null : (quiet?.pausedUntilMs ?? null);
  const frame: FrameProps = {
    notify,
    fail,
    profile: profileError ? null : profile,
    quiet: quietError ? null : quiet,
    paused: pausedUntilMs !== null,
    pausedUntil: pausedUntilMs !== null ? clockTimeText(pausedUntilMs) : null,
  };

  return (
    <WorkspaceShell
      page={page}
      quietOn={!quietError && quiet?.dnd === true}
      fail={fail}
      error={profileError ?? quietError}
      retry={() => {
        refreshProfile();
        refreshQuiet();
      }}
      message={status.message}
      onUndo={status.undo}
      frame={frame}
    />
  );
}

function MenuButton({
  id,
  label,
  icon,
  hint,
  active,
}: {
  id: PageId;
  label: string;
  icon: string;
  hint?: string;
  active: boolean;
}) {
  const hintText = hint ? translate(hint, [ROBOT_NAME]) : undefined;
  return (
    <button
      type="button"
      className={`menu-button${active ? " is-active" : ""}`}
      aria-current={active ? "page" : undefined}
      title={hintText}
      data-page={id}
      onClick={() => navigate(id)}
    >
      <span className="menu-icon">
        <Icon name={icon} size={17} />
      </span>
      <span className="menu-text">
        <span className="menu-label">{translate(label)}</span>
        {hintText ? <span className="menu-hint">{hintText}</span> : null}
      </span>
    </button>
  );
}

/** In the strip of a narrow window the wheel moves the menu sideways, as a mouse without a side wheel can. */
function wheelAcross(event: WheelEvent<HTMLElement>) {
  const strip = event.currentTarget;
  if (strip.scrollWidth <= strip.clientWidth || Math.abs(event.deltaX) >= Math.abs(event.deltaY)) return;
  strip.scrollLeft += event.deltaY;
}

function WorkspaceShell({
  page,
  quietOn,
  fail,
  error,
  retry,
  message,
  onUndo,
  frame,
}: {
  page: PageId;
  quietOn: boolean;
  fail: (failure: unknown) => void;
  error: string | null;
  retry: () => void;
  message: StatusMessage | null;
  onUndo?: () => void;
  frame: FrameProps;
}) {
  const main = useRef<HTMLElement>(null);
  const sidebar = useRef<HTMLElement>(null);
  const inSettings = isSettingsSection(page);

  useSidebarFit(sidebar);
  // The current page's entry stays in view: in the strip of a narrow window
  // and in a short sidebar alike, also after the window changes its size.
  // Settings needs no help, as it stays in view at the sidebar's bottom:
  // scrolled to, it would take the sidebar to its end, the logo out of sight.
  useEffect(() => {
    const show = () => sidebar.current?.querySelector('.menu [aria-current="page"]')?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
    show();
    window.addEventListener("resize", show);
    return () => window.removeEventListener("resize", show);
  }, [page]);
  // Quiet mode and Settings stick to the sidebar's bottom: an entry that gets the
  // focus or is scrolled to must stop above them, however tall they are.
  const bottom = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const bar = bottom.current;
    const side = sidebar.current;
    if (!bar || !side || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => side.style.setProperty("--sidebar-cover", `${bar.offsetHeight}px`));
    observer.observe(bar);
    return () => observer.disconnect();
  }, []);
  const route = routes[page];
  const tree = usePageTree();
  // Each page has a memory of its own, forgotten once the user leaves it: set
  // anew while rendering the first time a page shows, so no page sees another's.
  const [memory, setMemory] = useState(() => ({ page, map: new Map<string, unknown>() }));
  if (memory.page !== page) setMemory({ page, map: new Map<string, unknown>() });

  return (
    <div className="workspace">
      <a
        href="#workspace-main"
        className="skip-link"
        onClick={(e) => {
          e.preventDefault();
          main.current?.focus();
        }}
      >
        {translate("Skip to content")}
      </a>
      <aside className="sidebar" ref={sidebar}>
        <button type="button" className="brand" aria-label={translate("Nilo home")} onClick={() => navigate("today")}>
          <MoodLogo mood="happy" className="nilo-logo brand-logo" />
          <span className="brand-text">
            <span className="brand-word">nilo</span>
            <span className="brand-tagline">{translate("Your daily quillmate")}</span>
          </span>
        </button>
        <nav className="menu" aria-label={translate("Main menu")} onWheel={wheelAcross}>
          {workspacePages
            .filter((p) => p.menu)
            .map((p) => (
              <MenuButton
                key={p.id}
                id={p.id}
                label={p.label}
                icon={p.icon}
                hint={p.hint}
                active={page === p.id || (p.id === "today" && page === "review")}
              />
            ))}
          <h2 className="menu-heading">{translate("Support")}</h2>
          {supportPages.map((p) => (
            <MenuButton key={p.id} id={p.id} label={p.label} icon={p.icon} hint={p.hint} active={page === p.id} />
          ))}
        </nav>
        <div className="sidebar-bottom" ref={bottom}>
          {quietOn ? (
            <button type="button" className="quiet-line" onClick={() => api.dndSet(false).catch(fail)}>
              <Icon name="moon" size={16} />
              <span>{translate("Quiet mode on · turn off")}</span>
            </button>
          ) : null}
          <button
            type="button"
            className={`settings-button${inSettings ? " is-active" : ""}`}
            aria-current={inSettings ? "page" : undefined}
            onClick={() => navigate("breaks")}
          >
            <span className="menu-icon">
              <Icon name="gear" size={17} />
            </span>
            <span className="menu-label">{translate("Settings")}</span>
            <Icon name="chevron" size={14} className="settings-chevron" />
          </button>
          <p className="sidebar-caption">
            <Icon name="shield" size={14} />
            <span>{translate("Your tasks and notes stay on this device")}</span>
          </p>
        </div>
      </aside>
      <div className="workspace-body">
        <header className="topbar">
          <div className="topbar-left">
            {inSettings ? (
              <button type="button" className="topbar-back" onClick={() => navigate("today")}>
                <Icon name="back" size={16} />
                <span>{translate("Back to Today")}</span>
              </button>
            ) : page === "review" ? (
              <nav className="crumbs">
                <button type="button" className="crumb-link" onClick={() => navigate("today")}>
                  {translate("Today")}
                </button>
                <Icon name="chevron" size={14} />
                <span className="crumb-current">{translate("End of day")}</span>
              </nav>
            ) : (
              <span className="topbar-title">{translate(pageLabel(page))}</span>
            )}
          </div>
          <div className="topbar-right">
            <span className="presence-dot" aria-hidden="true" />
            <time className="topbar-date">
              {formatDate(new Date(), { weekday: "long", month: "short", day: "numeric" })}
            </time>
            <ThemeSwitch />
          </div>
        </header>
        <main
          key={`${page}:${tree}`}
          id="workspace-main"
          ref={main}
          tabIndex={-1}
          className={`workspace-main${inSettings ? " is-settings" : ""}`}
        >
          {inSettings ? (
            <div className="settings-head">
              <h1 className="settings-heading">{translate("Settings")}</h1>
              <nav className="settings-tabs" aria-label={translate("Settings sections")}>
                {settingsSections.map((s) => (
                  <button
                    key={s.id}
                    type="button"
                    className={`settings-tab${page === s.id ? " is-current" : ""}`}
                    aria-current={page === s.id ? "page" : undefined}
                    onClick={() => navigate(s.id)}
                  >
                    <Icon name={s.icon} size={15} />
                    <span>{translate(s.label)}</span>
                  </button>
                ))}
              </nav>
            </div>
          ) : null}
          <div className={inSettings ? "settings-column" : "page-column"}>
            <ErrorRow error={error} retry={retry} />
            <PageMemoryContext.Provider value={memory.map}>
            <Suspense
              fallback={
                <p className="page-loading" role="status">
                  {translate(route.loading ?? "")}
                </p>
              }
            >
              {route.render(page, frame)}
            </Suspense>
            </PageMemoryContext.Provider>
          </div>
        </main>
        {message ? <Toast text={message.text} onUndo={onUndo} /> : null}
      </div>
    </div>
  );
}
