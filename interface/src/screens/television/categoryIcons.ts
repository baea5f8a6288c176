import {
  Airplane,
  Atom,
  Baby,
  BookOpen,
  Briefcase,
  Car,
  CloudSun,
  CookingPot,
  FilmSlate,
  GameController,
  Globe,
  Heart,
  House,
  MusicNotes,
  Newspaper,
  ShoppingBag,
  SoccerBall,
  Sparkle,
  TelevisionSimple,
  UsersThree,
  type Icon,
} from '@phosphor-icons/react';

// A map, so a slug such as "constructor" finds nothing inherited.
const CATEGORY_ICONS = new Map<string, Icon>(
  Object.entries({
    animation: Sparkle,
    auto: Car,
    business: Briefcase,
    classic: FilmSlate,
    comedy: Sparkle,
    cooking: CookingPot,
    culture: BookOpen,
    documentary: Globe,
    education: BookOpen,
    entertainment: GameController,
    family: UsersThree,
    general: TelevisionSimple,
    interactive: GameController,
    sports: SoccerBall,
    weather: CloudSun,
    kids: Baby,
    legislative: Briefcase,
    lifestyle: Heart,
    movies: FilmSlate,
    music: MusicNotes,
    news: Newspaper,
    outdoor: Globe,
    public: House,
    relax: Heart,
    religious: Sparkle,
    science: Atom,
    series: FilmSlate,
    shop: ShoppingBag,
    travel: Airplane,
  }),
);

// Looked up by the slug exactly as the service sent it; `undefined` is the "all" chip.
export function categoryIcon(slug: string | undefined): Icon {
  return (slug === undefined ? undefined : CATEGORY_ICONS.get(slug)) ?? TelevisionSimple;
}
