// The pet window's root: what the pet shows (the robot, its bubble, the
// menu, the panel, the quick input and the status line), put together from
// the hooks beside it that keep each of those concerns.
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent, type PointerEvent } from "react";
import {
  api,
  eventNames,
  isDesktop,
  listenEvent,
  retranslate,
  startPetState,
  subscribeAll,
  subscribeEvent,
  translate,
  useLanguage,
  type NudgeKind,
  type PetState,
  type Prefs,
  type Profile,
} from "../../shared";
import { actionSoundAllowed, bubbleMoment, bubbleVoice, clipDurationMs, family, mouthOpening, playUiSound, usePetVoice, type VoiceName } from "../../shared/voice";
import { createBrain } from "../behaviour/brain";
import { useStoryStage } from "../behaviour/stage";
import { breakIntro, introStory } from "../behaviour/stories";
import { createPetMessages } from "../bubbles/messages";
import { currentBubble, type Bubble } from "../bubbles/queue";
import { SpeechBubble } from "../bubbles/SpeechBubble";
import { useBubbleLife, useMessageVoice, useSpeaking } from "../bubbles/hooks";
import { startPetConnection } from "./connection";
import { RobotSlot } from "./RobotSlot";
import { robotView } from "./robotView";
import { QuickInput } from "../quick/QuickInput";
import { createTypedInput } from "../quick/submit";
import { useQuickBox } from "../quick/useQuickBox";
import { QuickMenu, type MenuKeys } from "../panels/QuickMenu";
import { RemindersPanel } from "../panels/RemindersPanel";
import { faceGlow, pendingCount, petStatusText } from "./status";
import { useActivity } from "./useActivity";
import { useBubbleAct } from "./useBubbleAct";
import { useBubbleQueue } from "./useBubbleQueue";
import { useChaseGaze } from "./useChaseGaze";
import { useDocumentVisible, useMedia } from "./useDocument";
import { useFocusMinuteTick } from "./useFocusTick";
import { useIdleLoop } from "./useIdleLoop";
import { useKeyboardReturn } from "./useKeyboardReturn";
import { usePetPointer } from "./usePetPointer";
import { useShowHide } from "./useShowHide";
import { useStageCursor } from "./useStageCursor";
import { useStoryRunner } from "./useStoryRunner";
import { useWakeUp } from "./useWakeUp";
import { useWindowFit } from "./useWindowFit";

type Open = "none" | "menu" | "panel" | "quick";

/** The page's monotonic clock, which the idle brain runs on. */
const pageNow = () => performance.now();

export function PetWindow() {
  useLanguage();
  const desktop = isDesktop();
  const [prefs, setPrefs] = useState<Prefs | null>(null);
  const [profile, setProfile] = useState<Profile | null>(null);
  const [pet, setPet] = useState<PetState>(startPetState);
  const [todayOpen, setTodayOpen] = useState(0);
  const [missedCount, setMissedCount] = useState(0);
  const [breakTimers, setBreakTimers] = useState<Partial<Record<NudgeKind, number>>>({});
  const [open, setOpen] = useState<Open>("none");
  const [onboarding, setOnboarding] = useState<1 | 2 | null>(null);
  const docVisible = useDocumentVisible();
  const osReducedMotion = useMedia("(prefers-reduced-motion: reduce)");
  const [greeted, setGreeted] = useState(false);
  const [banner, setBanner] = useState<string | null>(null);
  const [fallingAwake, setFallingAwake] = useState(false);
  const { wokeUp, wakeUp } = useWakeUp(pet.away);
  useFocusMinuteTick(pet.focus);

  const hidesItself = desktop && (prefs?.showOnlyWhenNeeded ?? false);
  const reducedMotion = osReducedMotion || (prefs?.reducedMotion ?? false);
  const size = prefs?.robotSize ?? 96;
  const roam = prefs?.roam ?? true;
  const glow = faceGlow(prefs?.screenTheme);

  // What the callbacks below read without being rebuilt on every render.
  const live = useRef({ prefs, profile, pet, hidesItself, breakTimers, reducedMotion });
  live.current = { prefs, profile, pet, hidesItself, breakTimers, reducedMotion };

  const { bubbles, ops, drop, dropQuestions, waiting, replace } = useBubbleQueue();
  const robotBox = useRef<HTMLDivElement>(null);
  // The panel takes the focus when opened to be used (menu tile, badge, a bubble's Show),
  // not when the quick input shows the list beside what is being typed.
  const [panelFocus, setPanelFocus] = useState(true);
  const openPanel = useCallback(() => {
    setPanelFocus(true);
    setOpen("panel");
  }, []);

  const loadToday = useCallback(() => {
    api.remindersToday().then((t) => setTodayOpen(t.open.length), () => undefined);
  }, []);

  const messages = useMemo(
    () =>
      createPetMessages({
        ...ops,
        personality: () => live.current.profile?.personality ?? "buddy",
        chattiness: () => live.current.profile?.chattiness ?? "normal",
        snoozeMinutes: () => live.current.prefs?.snoozeMinutes ?? 10,
        hidesItself: () => live.current.hidesItself,
        breakTimers: () => live.current.breakTimers,
        openPanel,
        closePanel: () => setOpen((o) => (o === "panel" ? "none" : o)),
        reloadToday: loadToday,
        setOnboarding,
      }),
    [ops, loadToday, openPanel],
  );

  // A bubble about a reminder or a task follows what is done to it elsewhere.
  const followChanges = useCallback(
    (scope: string) => {
      void messages.followChanges(scope, waiting()).then(replace);
    },
    [messages, waiting, replace],
  );

  // ---- the story stage and the idle brain ----
  const brain = useRef(createBrain(pageNow()));
  const { stageBox, offsetFromStage, readCursor, notePagePointer } = useStageCursor(desktop, size);
  const stage = useStoryStage({ robotSize: size, roam, cursor: readCursor });
  const { storyBusy, startStory, stopStory, forgetStory } = useStoryRunner(stage.runStory, stage.cancelStory);

  // ---- quick input, menu and panel ----
  const quick = useQuickBox(open === "quick", prefs?.defaultTime);
  const [focusKey, setFocusKey] = useState(0);
  const quickRef = useRef(quick);
  quickRef.current = quick;
  const openQuickInput = useCallback(() => {
    quickRef.current.clearToast();
    setOpen("quick");
    setFocusKey((n) => n + 1);
  }, []);
  const closeQuickInput = useCallback(() => {
    quickRef.current.clearToast();
    quickRef.current.resetFlags();
    setOpen((o) => (o === "quick" ? "none" : o));
  }, []);
  // From Enter in the quick input until its "Done" line shows (or the line
  // turned out to need a question): the keyboard stays for the confirmation.
  const [submitting, setSubmitting] = useState(false);
  const answered = useKeyboardReturn(open !== "none" || quick.toast !== null || submitting);
  const closeMenu = useCallback(() => setOpen((o) => (o === "menu" ? "none" : o)), []);
  const showMenu = useCallback((on: boolean) => setOpen(on ? "menu" : "none"), []);
  /** An interface sound, when the settings and the moment allow one. */
  const playActionSound = useCallback((name: string) => {
    const p = live.current.prefs;
    if (p && actionSoundAllowed(p.actionSounds, p.voiceVolume, live.current.pet)) playUiSound(name, p.voiceVolume);
  }, []);
  const typed = useMemo(
    () =>
      createTypedInput({
        showNow: ops.showNow,
        showError: messages.showError,
        sayLine: messages.sayLine,
        line: messages.line,
        startFocus: messages.startFocus,
        boxText: () => quickRef.current.textRef.current,
        setBoxText: (text) => quickRef.current.setText(text),
        openInput: openQuickInput,
        closeInput: closeQuickInput,
        showToast: (toast) => quickRef.current.showToast(toast),
        playSound: playActionSound,
        endOnboarding: () => setOnboarding(null),
        dropQuestions,
        now: () => new Date(),
        defaultTime: () => live.current.prefs?.defaultTime,
      }),
    [ops, messages, openQuickInput, closeQuickInput, playActionSound, dropQuestions],
  );

  // ---- one-shot activities ----
  const { activity, facing, runCount, playActivity, playStory, clearActivity, faceFront } = useActivity({
    reducedMotion,
    brain,
    now: pageNow,
    startStory,
    stopStory,
  });
  // ---- data ----
  const loadPrefs = useCallback(() => api.prefsGet().then(setPrefs, messages.showError), [messages]);
  const loadProfile = useCallback(() => api.profileGet().then(setProfile, messages.showError), [messages]);
  const loadMissed = useCallback(() => api.nudgesMissed().then((m) => setMissedCount(m.length), messages.showError), [messages]);
  const loadTimers = useCallback(() => {
    api.nudgesGet().then((list) => setBreakTimers(Object.fromEntries(list.map((n) => [n.kind, n.timerSeconds]))), () => undefined);
  }, []);

  useEffect(() => {
    void loadPrefs();
    void loadProfile();
    loadToday();
    void loadMissed();
    loadTimers();
    const offChanged = subscribeEvent(eventNames.changed, (scope) => {
      const all = scope === "all";
      if (all) setGreeted(false);
      if (all || scope === "prefs") void loadPrefs();
      if (all || scope === "profile") void loadProfile();
      if (all || scope === "reminders") loadToday();
      if (all || scope === "activity") void loadMissed();
      if (all || scope === "nudges") loadTimers();
      if (all || scope === "reminders" || scope === "work") followChanges(scope);
    });
    const offQuick = subscribeEvent(eventNames.quickAdd, () => {
      openQuickInput();
      void api.counterBump("quick_input_opened");
    });
    return () => {
      offChanged();
      offQuick();
    };
  }, [loadPrefs, loadProfile, loadToday, loadMissed, loadTimers, openQuickInput, followChanges]);

  useEffect(() => {
    if (pet.held > 0) loadToday();
  }, [pet.held, loadToday]);

  // ---- connection ----
  useEffect(
    () =>
      startPetConnection({
        subscribe: (l) =>
          subscribeAll([
            () => listenEvent(eventNames.message, l.message),
            () => listenEvent(eventNames.focusRequest, l.focus),
            () => listenEvent(eventNames.state, l.state),
          ]),
        petReady: () => api.petReady(),
        onMessage: (m) => messages.handleMessage(m),
        onFocus: (minutes) => messages.startFocus(minutes),
        onState: setPet,
        onBanner: setBanner,
      }),
    [messages],
  );

  // ---- greeting and onboarding ----
  useEffect(() => {
    if (!prefs || !profile || greeted) return;
    setGreeted(true);
    if (!prefs.onboarded) setOnboarding(1);
    else if (!pet.meeting && !pet.dnd && !pet.away && !pet.focus) playActivity("wave");
  }, [prefs, profile, greeted, pet, playActivity]);

  // ---- the current bubble and showing the window ----
  const queued = currentBubble(bubbles, pet);
  const current: Bubble | null = onboarding ? { key: -onboarding, ...messages.onboardingBubble(onboarding) } : queued;
  const currentKey = current?.key ?? null;
  const { shown, shownFor, stopVoiceWith } = useShowHide({
    desktop,
    prefsLoaded: prefs !== null,
    wanted: !hidesItself || currentKey !== null || open !== "none",
    wantedFor: hidesItself ? currentKey : null,
  });
  const visible = hidesItself ? shown : docVisible;
  const asleep = pet.away && !wokeUp;
  const still = pet.meeting || pet.dnd || asleep || reducedMotion || !visible;

  const speakingKey = hidesItself && shownFor !== currentKey ? null : currentKey;
  const introduced = useRef(new Set<number>());
  const currentRef = useRef(current);
  currentRef.current = current;
  const clearStage = stage.clearStage;
  const runIntro = useCallback(
    async (key: number) => {
      const bubble = currentRef.current?.key === key ? currentRef.current : null;
      const intro = bubble?.intro ? (introStory(bubble.intro) ?? breakIntro(bubble.intro)) : null;
      if (!intro || introduced.current.has(key) || live.current.reducedMotion || document.hidden) {
        introduced.current.add(key);
        forgetStory();
        await clearStage();
        return;
      }
      clearActivity();
      await startStory(intro);
      introduced.current.add(key);
    },
    [clearStage, startStory, forgetStory, clearActivity],
  );
  const ready = useSpeaking(speakingKey, runIntro, reducedMotion);
  const displayed = speakingKey !== null ? current : null;
  const bubbleAct = useBubbleAct(ready, displayed);

  useBubbleLife(onboarding ? null : (queued?.key ?? null), ready, onboarding ? undefined : queued?.ttlMs, () => {
    if (!queued) return;
    drop(queued.key);
    queued.onTimeout?.();
  });

  // ---- voice ----
  const voice = usePetVoice(prefs?.voiceEnabled ?? false, prefs?.voiceVolume ?? 65, pet, visible);
  stopVoiceWith(voice.stop);
  const menuOpen = open === "menu";
  const panelOpen = open === "panel";
  const quickOpen = open === "quick";
  let clip: VoiceName | null = null;
  if (current) {
    if (onboarding) clip = family("hello");
    else if (prefs?.voiceMoments?.[bubbleMoment(current)] !== false) clip = bubbleVoice(current);
  }
  useMessageVoice(currentKey, ready && !panelOpen && !menuOpen && prefs !== null && visible, clip, voice.speak);

  // ---- clearing rules ----
  useEffect(() => {
    clearActivity();
    faceFront();
  }, [displayed?.key, clearActivity, faceFront]);
  useEffect(() => {
    if (still) {
      playActivity("none");
      faceFront();
    }
  }, [still, playActivity, faceFront]);
  const focusActive = pet.focus !== null;
  useEffect(() => {
    if (focusActive || open !== "none") playActivity("none");
  }, [focusActive, open, playActivity]);

  useEffect(() => {
    document.documentElement.style.setProperty("--face-glow", glow);
  }, [glow]);

  // ---- the mouse, the idle loop and the chase ----
  const onboarded = prefs?.onboarded === true;
  const canReact = !still && !focusActive && current === null && open === "none";
  const watchAllowed = canReact && !storyBusy && activity === "none" && onboarded;
  const { pointer, robotHandlers, followPagePointer } = usePetPointer(
    {
      menuOpen,
      onboarding: onboarding !== null,
      canReact,
      watchAllowed,
      asleep,
      stageAct: stage.step?.act ?? "none",
      roam,
      voiceMoments: prefs?.voiceMoments,
    },
    { now: pageNow, playActionSound, showMenu, closeMenu, playActivity, stopStory, playStory, speak: voice.speak, wakeUp, setFallingAwake },
  );
  useIdleLoop({
    allowed: onboarded && displayed === null && open === "none" && activity === "none" && !storyBusy && !still,
    roam,
    resting: pet.resting,
    focus: focusActive,
    chattiness: profile?.chattiness ?? "normal",
    robotSize: size,
    brain,
    pointer,
    playStory,
    now: pageNow,
  });
  const { chaseLook, lookAt } = useChaseGaze(stage.story?.id === "catch" && !still, desktop, size, pointer);
  const onPagePointerMove = (event: PointerEvent) => {
    notePagePointer(event.clientX, event.clientY);
    const offset = offsetFromStage(event.clientX, event.clientY);
    if (!offset) return;
    lookAt(offset);
    followPagePointer(offset, event.buttons);
  };

  const { column, room } = useWindowFit();

  // ---- drawing ----
  const bubbleShown = displayed !== null && ready && !menuOpen && !panelOpen;
  const view = robotView({
    bubble: ready ? displayed : null,
    bubbleReady: ready,
    bubbleAct,
    story: stage.step,
    stageHeading: stage.heading,
    chaseLook,
    activity,
    facing,
    pet,
    asleep,
    draggedAwake: fallingAwake,
    typing: quick.typing,
    menuOpen,
    still,
    reducedMotion,
    visible,
  });
  const status = menuOpen ? null : petStatusText(pet, Date.now());
  const pending = pendingCount(todayOpen, pet.held, missedCount);
  const menuKeys: MenuKeys = { add: prefs?.shortcut, ...prefs?.navigationShortcuts };
  // Picked once per opening, so the line does not change under the reader.
  const emptyLine = useMemo(() => (panelOpen ? (messages.line("empty_today") ?? translate("Nothing due today.")) : ""), [panelOpen, messages]);
  const showBadge = pending > 0 && !bubbleShown && !panelOpen && !menuOpen;

  const statusAction = () => {
    if (!status?.button) return null;
    if (status.button === "stop") {
      return { label: translate("Stop"), run: () => api.focusStop().then(() => messages.sayLine("focus_stopped"), messages.showError) };
    }
    if (status.button === "turnOff") return { label: translate("Turn off"), run: () => api.dndSet(false).catch(() => undefined) };
    return { label: translate("Resume"), run: () => api.nudgesPause(0).then(() => undefined, messages.showError) };
  };
  const pill = statusAction();

  const onClickCapture = (event: MouseEvent) => {
    const button = (event.target as Element).closest?.("button");
    if (!button || (button as HTMLButtonElement).disabled) return;
    playActionSound(button.getAttribute("data-sound") || "tap");
  };

  const finish = (bubble: Bubble, then?: () => void, answer?: () => void) => () => {
    if (bubble.key > 0) drop(bubble.key);
    then?.();
    answer?.();
  };

  const playback = voice.playback;
  const stageVoice = playback
    ? { clip: playback.clip, startedAt: playback.startedAt, lengthMs: clipDurationMs(playback.clip), mouthAt: (now: number) => mouthOpening(playback, now) }
    : null;

  return (
    <main
      className={reducedMotion ? "pet-root pet-motion-off" : "pet-root"}
      style={{ ["--face-glow" as string]: glow }}
      onClickCapture={onClickCapture}
      onPointerMove={onPagePointerMove}
      onPointerLeave={() => pointer.cursorAway()}
    >
      <h1 className="visually-hidden">Nilo</h1>
      <div className="pet-column" ref={column} style={{ maxHeight: room }}>
        {banner && (
          <div className="pet-banner glass" role="alert">
            {retranslate(translate(banner))}
          </div>
        )}
        {menuOpen ? (
          <QuickMenu
            pet={pet}
            hours={prefs}
            left={pending}
            keys={menuKeys}
            onClose={closeMenu}
            onEscape={() => {
              closeMenu();
              robotBox.current?.focus();
            }}
            onAdd={openQuickInput}
            onToday={openPanel}
            onWork={(page) => void api.workspaceOpen(page).catch(messages.showError)}
            onSticky={() => void api.noteStickyNew().catch(messages.showError)}
            onSettings={() => void api.settingsOpen().catch(messages.showError)}
            onPause={(minutes) => void api.nudgesPause(minutes).catch(messages.showError)}
            onQuiet={(on) => void api.dndSet(on).then(() => messages.sayLine(on ? "dnd_on" : "dnd_off"), messages.showError)}
            onFocus={(minutes) => void messages.startFocus(minutes)}
            onFocusStop={() => void api.focusStop().then(() => messages.sayLine("focus_stopped"), messages.showError)}
          />
        ) : panelOpen ? (
          <RemindersPanel
            emptyLine={emptyLine}
            takeFocus={panelFocus}
            onClose={() => setOpen((o) => (o === "panel" ? "none" : o))}
            onEscape={() => {
              setOpen((o) => (o === "panel" ? "none" : o));
              robotBox.current?.focus();
            }}
            onError={messages.showError}
            onStartBreak={({ kind, ids }) => api.nudgeStartMissed(kind, ids).then((id) => messages.startMissedBreak(kind, id))}
          />
        ) : bubbleShown && displayed ? (
          <div className="bubble-wrap" style={stage.previewStyle}>
            <SpeechBubble
              key={displayed.key}
              text={displayed.text}
              actions={(displayed.actions ?? []).map((a) => ({ ...a, onClick: finish(displayed, a.onClick, answered) }))}
              onDismiss={onboarding ? undefined : finish(displayed, displayed.onDismiss, answered)}
              countdown={displayed.countdown ? { ...displayed.countdown, onEnd: finish(displayed, displayed.countdown.onEnd) } : undefined}
            />
          </div>
        ) : null}
        {(quickOpen || quick.toast) && (
          <QuickInput
            value={quickOpen ? quick.text : (quick.toast?.text ?? "")}
            onChange={quick.setText}
            onSubmit={(text) => {
              setSubmitting(true);
              void typed.submitTyped(text).finally(() => setSubmitting(false));
            }}
            onFocusChange={quick.onFocusChange}
            onToggleList={() => {
              setPanelFocus(false);
              setOpen((o) => (o === "panel" ? "quick" : "panel"));
            }}
            listOpen={panelOpen}
            onClose={closeQuickInput}
            preview={quick.preview}
            done={!quickOpen && quick.toast !== null}
            focusKey={focusKey}
          />
        )}
        {status && (
          <div className="pet-status glass" role="status">
            <span className="pet-status-dot" aria-hidden="true" />
            <span className="pet-status-text">{status.text}</span>
            {pill && (
              <button type="button" className="pet-status-button" onClick={() => void pill.run()}>
                {pill.label}
              </button>
            )}
          </div>
        )}
        <div
          className="pet-stage"
          ref={stageBox}
          style={{ width: size * 1.3, ...stage.previewStyle }}
          data-pet-motion=""
          data-story={bubbleShown ? "message" : (stage.story?.id ?? "idle")}
          data-action={view.activity}
          data-pose={view.pose}
          data-speaking={playback ? "true" : "false"}
        >
          <div
            ref={robotBox}
            className="pet-robot"
            role="button"
            tabIndex={0}
            aria-haspopup="menu"
            aria-expanded={menuOpen}
            aria-label={translate("{0}. Click for the quick menu, double-click the head or belly for a reaction, drag to move.", ["Nilo"])}
            title={translate("Click for the menu · double-click or stroke the head · drag to move")}
            style={{ width: size * 1.3 }}
            {...robotHandlers}
          >
            <RobotSlot
              size={size}
              glow={glow}
              {...view}
              countdown={displayed?.countdown ? { endsAt: displayed.countdown.endsAt, seconds: displayed.countdown.seconds } : null}
              voice={stageVoice}
              restartKey={runCount + stage.run}
            />
          </div>
          {showBadge && (
            <button
              type="button"
              className="left-badge"
              aria-label={translate("{0} pending actions. Show them", [pending])}
              onClick={openPanel}
            >
              {pending}
            </button>
          )}
        </div>
      </div>
    </main>
  );
}
