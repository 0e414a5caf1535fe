import { useEffect, useState, type FormEvent } from "react";
import { ActionButton } from "../controls";
import { api, errorText, Icon, retranslate, translate, type DailyPlan } from "../../shared";
import { useDrafts } from "../frame/DraftsProvider";
import { CardHead, useSyncBusy } from "../work";
import { moodChips, pressMood, selectedMood } from "./moodChips";

const DRAFT_KEY = "plan-review";

type Held = { draft: DailyPlan; saved: DailyPlan };

/** The six keys `daily_save` takes, whatever else a plan object carries. */
export function planInput(plan: DailyPlan, reviewed: boolean): DailyPlan {
  return { day: plan.day, goal: plan.goal, reflection: plan.reflection, nextStep: plan.nextStep, reviewed, version: plan.version };
}

export function isDirty({ draft, saved }: Held): boolean {
  return draft.reflection !== saved.reflection || draft.nextStep !== saved.nextStep;
}

/** The note that closes the day; unsaved writing outlives leaving the page. */
export function ReviewForm({
  plan,
  evening,
  busy,
  onSaved,
  onReopen,
}: {
  plan: DailyPlan;
  evening: boolean;
  busy: boolean;
  onSaved: (notice: string) => void;
  onReopen: () => void;
}) {
  const drafts = useDrafts();
  const [held, setHeld] = useState<Held>(() => {
    const kept = drafts.get(DRAFT_KEY) as Held | undefined;
    return kept ?? { draft: plan, saved: plan };
  });
  const [saving, runSaving] = useSyncBusy();
  const [error, setError] = useState<string | null>(null);
  const { draft, saved } = held;
  const dirty = isDirty(held);
  const dayChanged = draft.day !== plan.day;

  // Another window's save, or the new day, shows up at once while nothing is being written.
  const [heldFor, setHeldFor] = useState(plan);
  if (heldFor !== plan) {
    setHeldFor(plan);
    if (!isDirty(held) && (held.draft.day !== plan.day || plan.version > held.saved.version)) setHeld({ draft: plan, saved: plan });
  }

  useEffect(() => {
    if (dirty) drafts.set(DRAFT_KEY, held);
    else drafts.delete(DRAFT_KEY);
  }, [drafts, dirty, held]);

  const edit = (patch: Partial<DailyPlan>) => setHeld((h) => ({ ...h, draft: { ...h.draft, ...patch } }));
  const canSubmit = !saving && !dayChanged && (dirty || (evening && !saved.reviewed));

  const save = async (event?: FormEvent) => {
    event?.preventDefault();
    if (!canSubmit) return;
    await runSaving(async () => {
      setError(null);
      try {
        // A day that was ended stays ended when its note changes; only Reopen today takes it back.
        const answer = await api.dailySave(planInput(draft, evening || saved.reviewed));
        drafts.delete(DRAFT_KEY);
        setHeld({ draft: answer, saved: answer });
        onSaved(
          translate(answer.reviewed ? "Day ended. Your note will be waiting tomorrow." : "Note saved. Nilo offers to end the day this evening."),
        );
      } catch (failure) {
        setError(errorText(failure));
      }
    });
  };

  const mood = selectedMood(draft.reflection);
  const submitLabel = saved.reviewed ? "Save changes" : evening ? "End my day" : "Save note";
  return (
    <form
      className="work-card review-form"
      onSubmit={(e) => void save(e)}
      onKeyDown={(e) => {
        // Enter saves; Shift+Enter starts a new line in a note.
        if (e.key === "Enter" && !e.shiftKey && (e.target as HTMLElement).tagName === "TEXTAREA") {
          e.preventDefault();
          void save();
        }
      }}
    >
      <CardHead
        icon="pencil"
        title={translate("Close the day")}
        text={translate("A quick note, just for you. Kept on this laptop; every box is optional.")}
      />
      {dayChanged ? (
        <div className="inline-notice" role="status">
          <Icon name="info" size={16} />
          <span>{translate("A new day has started. Your unsaved writing is still here.")}</span>
          <ActionButton
            onClick={() =>
              setHeld({ draft: { ...plan, reflection: draft.reflection, nextStep: draft.nextStep }, saved: plan })
            }
          >
            {translate("Use it for today")}
          </ActionButton>
        </div>
      ) : null}
      <div className="mood-group" role="group" aria-labelledby="mood-label">
        <span id="mood-label" className="form-label">
          {translate("How did today feel?")}
        </span>
        <div className="mood-chips">
          {moodChips.map((chip) => (
            <button
              key={chip}
              type="button"
              className="pill-button"
              aria-pressed={mood?.chip === chip}
              disabled={saving}
              onClick={() => edit({ reflection: pressMood(draft.reflection, chip) })}
            >
              {translate(chip)}
            </button>
          ))}
        </div>
      </div>
      <label className="form-label" htmlFor="review-reflection">
        {translate("Anything to remember about today?")}
      </label>
      <textarea
        id="review-reflection"
        className="field review-field"
        rows={3}
        maxLength={2000}
        placeholder={translate("A win, a lesson, or how it felt.")}
        disabled={saving}
        value={draft.reflection}
        onChange={(e) => edit({ reflection: e.target.value })}
      />
      <label className="form-label" htmlFor="review-next">
        {translate("Start tomorrow with…")}
      </label>
      <textarea
        id="review-next"
        className="field review-field"
        rows={2}
        maxLength={500}
        placeholder={translate("e.g. Finish the pricing table")}
        disabled={saving}
        value={draft.nextStep}
        onChange={(e) => edit({ nextStep: e.target.value })}
      />
      <p className="form-hint">{translate("Tomorrow, Today shows this note at the top.")}</p>
      {error ? (
        <p className="form-error" role="alert">
          {retranslate(error)}
        </p>
      ) : null}
      <div className="review-footer">
        <span className="review-status">
          {saving
            ? translate("Saving…")
            : dirty
              ? translate("Not saved yet")
              : saved.reviewed
                ? translate("Saved · change it anytime")
                : ""}
        </span>
        {saved.reviewed && !dirty ? (
          <ActionButton disabled={busy || saving} onClick={onReopen}>
            {translate("Reopen today")}
          </ActionButton>
        ) : null}
        <ActionButton type="submit" primary disabled={!canSubmit}>
          <Icon name="check" size={14} />
          {translate(submitLabel)}
        </ActionButton>
      </div>
    </form>
  );
}
