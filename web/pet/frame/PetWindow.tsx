// The pet window's root: what the pet shows (the robot, its bubble, the
// menu, the panel, the quick input and the status line), rendered from the
// page's store and put together from the hooks beside it that keep each of
// those concerns.
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent, type PointerEvent } from "react";
import { api, eventNames, isDesktop, listenEvent, retranslate, subscribeAll, subscribeEvent, translate, useLanguage } from "../../shared";
import { actionSoundAllowed, bubbleMoment, bubbleVoice, clipDurationMs, family, mouthOpening, playUiSound, usePetVoice, type VoiceName } from "../../shared/voice";
import { createBrain } from "../behaviour/brain";
import { previewCss } from "../behaviour/stage";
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
import { followDocument, REDUCED_MOTION_QUERY } from "./followDocument";
import {
  asleepIn,
  createPetStore,
  hidesItselfIn,
  initialPetState,
  reducedMotionIn,
  roamIn,
  robotSizeIn,
  stillIn,
  usePetPageState,
  visibleIn,
  type PetPageState,
} from "./petStore";
import { useFocusMinuteTick } from "./useFocusTick";
import { useIdleLoop } from "./useIdleLoop";
import { useKeyboardReturn } from "./useKeyboardReturn";
import { usePetPointer } from "./usePetPointer";
import { useShowHide } from "./useShowHide";
import { useStageCursor } from "./useStageCursor";
import { useStoryRunner } from "./useStoryRunner";
import { useStoryStage } from "./useStoryStage";
import { useWakeUp } from "./useWakeUp";
import { useWindowFit } from "./useWindowFit";

/** The page's monotonic clock, which the idle brain runs on. */
const pageNow = () => performance.now();

export function PetWindow() {
  useLanguage();
  const desktop = isDesktop();
  const [store] = useState(() => createPetStore(initialPetState(!document.hidden, window.matchMedia(REDUCED_MOTION_QUERY).matches, Date.now())));
  const state = usePetPageState(store);
  const { prefs, profile, pet, todayOpen, missedCount, open, panelFocus, focusKey, submitting, onboarding, banner } = state;
  const { activity, facing, runCount, storyBusy, stage } = state;
  useEffect(() => followDocument(store), [store]);
  const wakeUp = useWakeUp(store, state.wokeUp);
  useFocusMinuteTick(store, pet.focus);

  const hidesItself = hidesItselfIn(state, desktop);
  const reducedMotion = reducedMotionIn(state);
  const size = robotSizeIn(state);
  const roam = roamIn(state);
  const glow = faceGlow(prefs?.screenTheme);

  const { ops, drop, dropQuestions, waiting, replace } = useBubbleQueue(store);
  const robotBox = useRef<HTMLDivElement>(null);
  // The panel takes the focus when opened to be used (menu tile, badge, a bubble's Show),
  // not when the quick input shows the list beside what is being typed.
  const openPanel = useCallback(() => store.dispatch("openPanel", true), [store]);
  const closePanel = useCallback(() => store.dispatch("closePanel"), [store]);

  const loadToday = useCallback(() => {
    api.remindersToday().then((t) => store.dispatch("todayLoaded", t.open.length), () => undefined);
  }, [store]);

  const messages = useMemo(
    () =>
      createPetMessages({
        ...ops,
        personality: () => store.get().profile?.personality ?? "buddy",
        chattiness: () => store.get().profile?.chattiness ?? "normal",
        snoozeMinutes: () => store.get().prefs?.snoozeMinutes ?? 10,
        hidesItself: () => hidesItselfIn(store.get(), desktop),
        breakTimers: () => store.get().breakTimers,
        openPanel,
        closePanel,
        reloadToday: loadToday,
        setOnboarding: (step) => store.dispatch("onboarding", step),
      }),
    [store, desktop, ops, loadToday, openPanel, closePanel],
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
  const { runStory, cancelStory, clearStage } = useStoryStage(store, readCursor);
  const { startStory, stopStory, forgetStory } = useStoryRunner(store, runStory, cancelStory);

  // ---- quick input, menu and panel ----
  const quick = useQuickBox(open === "quick", prefs?.defaultTime);
  const { clearToast, resetFlags, setText, showToast, readText } = quick;
  const openQuickInput = useCallback(() => {
    clearToast();
    store.dispatch("openQuick");
  }, [store, clearToast]);
  const closeQuickInput = useCallback(() => {
    clearToast();
    resetFlags();
    store.dispatch("closeQuick");
  }, [store, clearToast, resetFlags]);
  // From Enter in the quick input until its "Done" line shows (or the line
  // turned out to need a question): the keyboard stays for the confirmation.
  const answered = useKeyboardReturn(open !== "none" || quick.toast !== null || submitting);
  const closeMenu = useCallback(() => store.dispatch("closeMenu"), [store]);
  const showMenu = useCallback((on: boolean) => store.dispatch("showMenu", on), [store]);
  /** An interface sound, when the settings and the moment allow one. */
  const playActionSound = useCallback(
    (name: string) => {
      const { prefs: p, pet: now } = store.get();
      if (p && actionSoundAllowed(p.actionSounds, p.voiceVolume, now)) playUiSound(name, p.voiceVolume);
    },
    [store],
  );
  const typed = useMemo(
    () =>
      createTypedInput({
        showNow: ops.showNow,
        showError: messages.showError,
        sayLine: messages.sayLine,
        line: messages.line,
        startFocus: messages.startFocus,
        boxText: readText,
        setBoxText: setText,
        openInput: openQuickInput,
        closeInput: closeQuickInput,
        showToast,
        playSound: playActionSound,
        endOnboarding: () => store.dispatch("onboarding", null),
        dropQuestions,
        now: () => new Date(),
        defaultTime: () => store.get().prefs?.defaultTime,
      }),
    [store, ops, messages, readText, setText, showToast, openQuickInput, closeQuickInput, playActionSound, dropQuestions],
  );

  // ---- one-shot activities ----
  const motionReduced = useCallback(() => reducedMotionIn(store.get()), [store]);
  const { playActivity, playStory, clearActivity, faceFront } = useActivity(store, {
    reducedMotion: motionReduced,
    brain,
    now: pageNow,
    startStory,
    stopStory,
  });
  // ---- data ----
  // ---- greeting and onboarding ----
  /** Greets once the settings and the profile are both there: a wave, or the first onboarding step. */
  const greetIfDue = useCallback(() => {
    const { prefs: p, profile: who, greeted: done, pet: now } = store.get();
    if (!p || !who || done) return;
    store.dispatch("greeted", true);
    if (!p.onboarded) store.dispatch("onboarding", 1);
    else if (!now.meeting && !now.dnd && !now.away && !now.focus) playActivity("wave");
  }, [store, playActivity]);

  // ---- data ----
  const loadPrefs = useCallback(
    () =>
      api.prefsGet().then((p) => {
        store.dispatch("prefsLoaded", p);
        greetIfDue();
      }, messages.showError),
    [store, messages, greetIfDue],
  );
  const loadProfile = useCallback(
    () =>
      api.profileGet().then((p) => {
        store.dispatch("profileLoaded", p);
        greetIfDue();
      }, messages.showError),
    [store, messages, greetIfDue],
  );
  const loadMissed = useCallback(
    () => api.nudgesMissed().then((m) => store.dispatch("missedLoaded", m.length), messages.showError),
    [store, messages],
  );
  const loadTimers = useCallback(() => {
    api.nudgesGet().then(
      (list) => store.dispatch("timersLoaded", Object.fromEntries(list.map((n) => [n.kind, n.timerSeconds]))),
      () => undefined,
    );
  }, [store]);

  useEffect(() => {
    void loadPrefs();
    void loadProfile();
    loadToday();
    void loadMissed();
    loadTimers();
    const offChanged = subscribeEvent(eventNames.changed, (scope) => {
      const all = scope === "all";
      if (all) {
        store.dispatch("greeted", false);
        greetIfDue();
      }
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
  }, [store, greetIfDue, loadPrefs, loadProfile, loadToday, loadMissed, loadTimers, openQuickInput, followChanges]);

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
        onState: (next) => {
          store.dispatch("petState", next);
          store.dispatch("clock", Date.now());
        },
        onBanner: (text) => store.dispatch("banner", text),
      }),
    [store, messages],
  );

  // ---- the current bubble and showing the window ----
  /** The bubble the page is about: an onboarding step while one runs, else the queue's current bubble. */
  const currentIn = useCallback(
    (s: PetPageState): Bubble | null =>
      s.onboarding ? { key: -s.onboarding, ...messages.onboardingBubble(s.onboarding) } : currentBubble(s.bubbles, s.pet),
    [messages],
  );
  const currentNow = useCallback(() => currentIn(store.get()), [store, currentIn]);
  const queued = currentBubble(state.bubbles, pet);
  const current = currentIn(state);
  const currentKey = current?.key ?? null;
  const { shownFor } = state;
  const visible = visibleIn(state, desktop);
  const asleep = asleepIn(state);
  const still = stillIn(state, desktop);

  // ---- voice ----
  const voice = usePetVoice(prefs?.voiceEnabled ?? false, prefs?.voiceVolume ?? 65, pet, visible);
  useShowHide(store, {
    desktop,
    prefsLoaded: prefs !== null,
    wanted: !hidesItself || currentKey !== null || open !== "none",
    wantedFor: hidesItself ? currentKey : null,
    stopVoice: voice.stop,
  });

  const speakingKey = hidesItself && shownFor !== currentKey ? null : currentKey;
  const introduced = useRef(new Set<number>());
  const runIntro = useCallback(
    async (key: number) => {
      const now = currentNow();
      const bubble = now?.key === key ? now : null;
      const intro = bubble?.intro ? (introStory(bubble.intro) ?? breakIntro(bubble.intro)) : null;
      if (!intro || introduced.current.has(key) || motionReduced() || document.hidden) {
        introduced.current.add(key);
        forgetStory();
        await clearStage();
        return;
      }
      clearActivity();
      await startStory(intro);
      introduced.current.add(key);
    },
    [currentNow, motionReduced, clearStage, startStory, forgetStory, clearActivity],
  );
  const ready = useSpeaking(speakingKey, runIntro, reducedMotion);
  const displayed = speakingKey !== null ? current : null;
  const bubbleAct = useBubbleAct(ready, displayed);

  useBubbleLife(onboarding ? null : (queued?.key ?? null), ready, onboarding ? undefined : queued?.ttlMs, () => {
    if (!queued) return;
    drop(queued.key);
    queued.onTimeout?.();
  });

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
  const setFallingAwake = useCallback((on: boolean) => store.dispatch("fallingAwake", on), [store]);
  const onboarded = prefs?.onboarded === true;
  const { pointer, robotHandlers, followPagePointer } = usePetPointer(store, desktop, {
    now: pageNow,
    playActionSound,
    showMenu,
    closeMenu,
    playActivity,
    stopStory,
    playStory,
    speak: voice.speak,
    wakeUp,
    setFallingAwake,
  });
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
    draggedAwake: state.fallingAwake,
    typing: quick.typing,
    menuOpen,
    still,
    reducedMotion,
    visible,
  });
  const status = menuOpen ? null : petStatusText(pet, state.clockMs);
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

  const previewStyle = previewCss(desktop, state.stagePreview);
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
            onClose={closePanel}
            onEscape={() => {
              closePanel();
              robotBox.current?.focus();
            }}
            onError={messages.showError}
            onStartBreak={({ kind, ids }) => api.nudgeStartMissed(kind, ids).then((id) => messages.startMissedBreak(kind, id))}
          />
        ) : bubbleShown && displayed ? (
          <div className="bubble-wrap" style={previewStyle}>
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
              store.dispatch("submitting", true);
              void typed.submitTyped(text).finally(() => store.dispatch("submitting", false));
            }}
            onFocusChange={quick.onFocusChange}
            onToggleList={() => store.dispatch("toggleList")}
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
          style={{ width: size * 1.3, ...previewStyle }}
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
