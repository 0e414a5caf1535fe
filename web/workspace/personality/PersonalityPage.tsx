// Personality & voice: how Nilo talks (the profile) and how it sounds (the
// voice settings the native side applies). The page keeps only what it has not
// saved yet; everything else comes back through the live queries.
import { useCallback, useEffect, useRef, useState } from "react";
import { ErrorRow, Select, SettingRow, SettingsSection, Toggle, WorkspacePage } from "../controls";
import {
  api,
  Icon,
  translate,
  useLiveQuery,
  type Chattiness,
  type Personality,
  type Prefs,
  type Profile,
  type VoiceMoments,
} from "../../shared";
import { personalities, personalityPack } from "../../shared/personality";
import { clipDurationMs, family, playUiSound, playVoice, stopVoice, voiceAllowed, type ClipFamily } from "../../shared/voice";
import { ROBOT_NAME } from "../frame/pages";

const prefsScope = ["prefs"];
const profileScope = ["profile"];
const prefsQuery = (): Promise<Prefs> => api.prefsGet();
const profileQuery = (): Promise<Profile> => api.profileGet();

const chattinessChoices: ReadonlyArray<{ value: Chattiness; label: string; description: string }> = [
  { value: "quiet", label: "Quiet", description: "Only reminders, health breaks and questions, in the shortest words. No small talk." },
  { value: "normal", label: "Normal", description: "Reminders and health breaks, plus a friendly word now and then." },
  { value: "chatty", label: "Chatty", description: "More little moments and activities through the day." },
];

type MomentKey = keyof VoiceMoments;
const momentGroups: ReadonlyArray<{ label: string; description: string; moments: ReadonlyArray<{ key: MomentKey; label: string; description: string }> }> = [
  {
    label: "Messages",
    description: "Choose which messages Nilo makes a sound for. The message itself always shows.",
    moments: [
      { key: "reminders", label: "Reminders", description: "When a reminder you set comes up. It has its own sound, so you know it by ear." },
      { key: "breaks", label: "Health breaks", description: "Move, eyes, water, stretch and the longer break each have their own sound." },
      { key: "questions", label: "Questions", description: "When Nilo asks you something, like what time a reminder should be." },
      { key: "news", label: "Other messages", description: "When Nilo tells you something: a reminder saved, snoozed, welcome back, focus done." },
    ],
  },
  {
    label: "Play",
    description: "Choose which kinds of play Nilo makes a sound for.",
    moments: [
      { key: "touch", label: "Pats and pokes", description: "When you double-click Nilo’s head or belly. Moving the pointer near him never makes a sound." },
      { key: "drops", label: "Picked up and dropped", description: "When you drag Nilo up and let go, or wake him by picking him up." },
    ],
  },
];

export const testClips: readonly ClipFamily[] = ["hello", "care", "curious", "happy", "love", "surprised", "sleepy"];

const volumeKeys = new Set(["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", "PageUp", "PageDown"]);

const allMomentsOn: VoiceMoments = { reminders: true, breaks: true, questions: true, news: true, touch: true, drops: true };

/**
 * Saves that run one after another in the order they were asked for; `settled`
 * runs when the newest one settles, so a draft kept for them can be dropped.
 */
function useOrderedSaves(fail: (failure: unknown) => void) {
  const chain = useRef<Promise<unknown>>(Promise.resolve());
  const count = useRef(0);
  const save = useCallback(
    (work: () => Promise<unknown>, settled: () => void) => {
      const mine = ++count.current;
      const run = chain.current.then(work);
      chain.current = run.catch(() => undefined);
      run.catch(fail).finally(() => {
        if (mine === count.current) settled();
      });
      return run;
    },
    [fail],
  );
  return { save, idle: () => chain.current };
}

export function PersonalityPage({ fail }: { fail: (failure: unknown) => void }) {
  const [prefs, refreshPrefs, prefsError] = useLiveQuery(prefsQuery, prefsScope);
  const [profile, refreshProfile, profileError] = useLiveQuery(profileQuery, profileScope);

  const error = prefsError ?? profileError;
  if (error) {
    return (
      <ErrorRow
        error={error}
        retry={() => {
          refreshPrefs();
          refreshProfile();
        }}
      />
    );
  }
  if (!prefs || !profile) return null;
  return <PersonalityContent prefs={prefs} profile={profile} fail={fail} />;
}

function PersonalityContent({ prefs, profile, fail }: { prefs: Prefs; profile: Profile; fail: (failure: unknown) => void }) {
  const voiceOn = prefs.voiceEnabled === true;
  const storedVolume = typeof prefs.voiceVolume === "number" ? prefs.voiceVolume : 65;

  // ---- saving ----
  const setProfile = (patch: { personality?: Personality; chattiness?: Chattiness }) => void api.profileSet(patch).catch(fail);
  const setPrefs = (patch: Partial<Prefs>) => void api.prefsSet(patch).catch(fail);

  // ---- sound moments: each patch starts from the record with this page's unsaved changes ----
  const momentSaves = useOrderedSaves(fail);
  const [momentsDraft, setMomentsDraft] = useState<VoiceMoments | null>(null);
  const draftRef = useRef<VoiceMoments | null>(null);
  const moments: VoiceMoments = momentsDraft ?? { ...allMomentsOn, ...prefs.voiceMoments };
  const [voiceDraft, setVoiceDraft] = useState(false);
  const flipMoment = (key: MomentKey, on: boolean) => {
    const base = draftRef.current ?? { ...allMomentsOn, ...prefs.voiceMoments };
    const next = { ...base, [key]: on };
    draftRef.current = next;
    setMomentsDraft(next);
    const turnVoiceOn = on && !voiceOn;
    if (turnVoiceOn) setVoiceDraft(true);
    void momentSaves.save(
      () => api.prefsSet(turnVoiceOn ? { voiceMoments: next, voiceEnabled: true } : { voiceMoments: next }),
      () => {
        draftRef.current = null;
        setMomentsDraft(null);
        setVoiceDraft(false);
      },
    );
  };
  const voiceShownOn = voiceOn || voiceDraft;

  // ---- volume and the test ----
  const volumeSaves = useOrderedSaves(fail);
  const [pendingVolume, setPendingVolume] = useState<number | null>(null);
  const unsaved = useRef<number | null>(null);
  const [message, setMessage] = useState("");
  const [playing, setPlaying] = useState(false);
  const tests = useRef(0);
  const nextClip = useRef(0);
  const playTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  const cancelTest = useCallback(() => {
    tests.current += 1;
    clearTimeout(playTimer.current);
  }, []);

  const saveVolume = () => {
    const value = unsaved.current;
    if (value === null) return volumeSaves.idle();
    unsaved.current = null;
    return volumeSaves.save(() => api.prefsSet({ voiceVolume: value }), () => setPendingVolume(null));
  };

  const moveVolume = (value: number) => {
    unsaved.current = value;
    setPendingVolume(value);
    cancelTest();
    stopVoice();
    setPlaying(false);
    setMessage("");
  };

  const runTest = async () => {
    const mine = ++tests.current;
    const clip = testClips[nextClip.current % testClips.length];
    nextClip.current += 1;
    try {
      await saveVolume();
      const [settings, pet] = await Promise.all([api.prefsGet(), api.petState()]);
      if (mine !== tests.current) return;
      if (settings.voiceVolume === 0) {
        setMessage("The volume is at 0%. Turn it up to hear Nilo.");
        return;
      }
      if (!voiceAllowed(settings.voiceEnabled, pet, true, "preview")) {
        setMessage("Nilo is quiet right now because of a call or Do not disturb. Try again when that ends.");
        return;
      }
      const playback = await playVoice(family(clip), "preview", settings.voiceVolume);
      if (mine !== tests.current) return;
      if (!playback) {
        setMessage("Nilo is quiet right now. Try again in a moment.");
        return;
      }
      setMessage("");
      setPlaying(true);
      clearTimeout(playTimer.current);
      playTimer.current = setTimeout(() => setPlaying(false), clipDurationMs(playback.clip));
    } catch (failure) {
      if (mine !== tests.current) return;
      setPlaying(false);
      fail(failure);
    }
  };

  // The voice off, here or anywhere else: nothing of it may keep playing.
  const [voiceWasOn, setVoiceWasOn] = useState(voiceOn);
  if (voiceWasOn !== voiceOn) {
    setVoiceWasOn(voiceOn);
    if (!voiceOn) {
      setPlaying(false);
      setMessage("");
    }
  }
  useEffect(() => {
    if (voiceOn) return;
    cancelTest();
    stopVoice();
  }, [voiceOn, cancelTest]);
  useEffect(() => cancelTest, [cancelTest]);

  const shownVolume = pendingVolume ?? storedVolume;
  const actionSounds = prefs.actionSounds === true;
  const chattiness = chattinessChoices.find((c) => c.value === profile.chattiness) ?? chattinessChoices[1];

  return (
    <WorkspacePage title={translate("Personality & voice")} description={translate("How {0} talks to you, how often, and how it sounds.", [ROBOT_NAME])}>
      <SettingsSection
        title={translate("Talking style")}
        description={translate("Changes the words in every message. What Nilo reminds you about stays the same.")}
      >
        <div className="style-cards" role="radiogroup" aria-label={translate("Talking style")}>
          {personalities.map((id) => {
            const pack = personalityPack(id);
            const chosen = profile.personality === id;
            return (
              <button
                key={id}
                type="button"
                role="radio"
                aria-checked={chosen}
                className={chosen ? "style-card is-chosen" : "style-card"}
                onClick={() => !chosen && setProfile({ personality: id })}
              >
                <span className="style-card-head">
                  <span className="style-card-label">{pack.label}</span>
                  {chosen && <Icon name="check" size={16} />}
                </span>
                <span className="style-card-about">{pack.about}</span>
                <span className="style-card-sample">“{pack.lines.nudge_water[0] ?? ""}”</span>
              </button>
            );
          })}
        </div>
        <SettingRow
          label={translate("How much Nilo talks")}
          description={translate(chattiness.description)}
          control={(id) => (
            <Select
              id={id}
              label={translate("How much Nilo talks")}
              value={chattiness.value}
              options={chattinessChoices.map((c) => ({ value: c.value, label: translate(c.label), description: translate(c.description) }))}
              onChange={(value) => setProfile({ chattiness: value as Chattiness })}
            />
          )}
        />
      </SettingsSection>
      <SettingsSection title={translate("Sound")}>
        <SettingRow
          label={translate("Nilo’s voice")}
          description={translate(
            "Short “ni-lo” sounds when Nilo has a reminder, a health break or a question, and when you play with him. It never reads your text aloud and stays silent during calls, Do not disturb and focus time.",
          )}
          control={(id) => <Toggle id={id} checked={voiceOn} onChange={(on) => setPrefs({ voiceEnabled: on })} />}
        />
        <SettingRow
          label={translate("Action sounds")}
          description={translate(
            "A tiny click or chime when you press Done, Snooze, Skip or Undo, or open the menu. Silent during calls and Do not disturb.",
          )}
          control={(id) => (
            <Toggle
              id={id}
              checked={actionSounds}
              onChange={(on) => {
                setPrefs({ actionSounds: on });
                if (on) playUiSound("done", shownVolume);
              }}
            />
          )}
        />
        <SettingRow
          label={translate("Volume")}
          description={translate("Only Nilo’s sounds. Your laptop’s volume doesn’t change.")}
          control={(id) => (
            <span className="volume-control">
              <input
                id={id}
                type="range"
                className="volume-slider"
                min={0}
                max={100}
                step={5}
                value={shownVolume}
                aria-valuetext={`${shownVolume}%`}
                disabled={!voiceOn && !actionSounds}
                onChange={(e) => moveVolume(Number(e.target.value))}
                onPointerUp={() => void saveVolume()}
                onKeyUp={(e) => volumeKeys.has(e.key) && void saveVolume()}
                onBlur={() => void saveVolume()}
              />
              <span className="volume-value" aria-hidden="true">
                {shownVolume}%
              </span>
              <button
                type="button"
                className="action-button"
                title={translate("Play one of Nilo’s sounds")}
                disabled={!voiceOn || shownVolume === 0}
                onClick={() => void runTest()}
              >
                <Icon name="play" size={14} />
                {playing ? translate("Playing") : translate("Test")}
              </button>
            </span>
          )}
        />
        {message && (
          <div className="sound-status" role="status" aria-live="polite">
            {translate(message)}
          </div>
        )}
      </SettingsSection>
      {momentGroups.map((group) => (
        <SettingsSection
          key={group.label}
          title={translate("Sounds: {0}", [translate(group.label).toLowerCase()])}
          description={translate(group.description)}
        >
          {group.moments.map((m) => (
            <SettingRow
              key={m.key}
              label={translate(m.label)}
              description={translate(m.description)}
              control={(id) => <Toggle id={id} checked={voiceShownOn && moments[m.key]} onChange={(on) => flipMoment(m.key, on)} />}
            />
          ))}
        </SettingsSection>
      ))}
    </WorkspacePage>
  );
}

export default PersonalityPage;
