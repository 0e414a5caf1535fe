import happy from "../assets/happy.png";
import cheer from "../assets/cheer.png";
import focus from "../assets/focus.png";

export type Mood = "happy" | "cheer" | "focus";
const pictures: Record<Mood, string> = { happy, cheer, focus };

export function MoodLogo({ mood = "happy", className = "nilo-logo" }: { mood?: Mood; className?: string }) {
  return <img src={pictures[mood]} alt="" draggable={false} decoding="async" className={className} />;
}
