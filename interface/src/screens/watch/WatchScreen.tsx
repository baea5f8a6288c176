import { useQuery } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { canPlayCatalog, bypassesSubscription } from '../../client/accessPolicy';
import { catalogKeys, getTitle } from '../../client/catalog';
import { EXTERNAL_URL_FRESH_MS, getExternalPlaybackUrl, playbackKeys } from '../../client/playback';
import { tokenKeys, tokenStore } from '../../client/tokenStore';
import { getLocalProgress, saveLocalProgress } from '../../playback/localProgress';
import { lockPlaybackOrientation, restoreAppOrientation } from '../../playback/orientation';
import { buildPlaybackOptions, candidateSource, isArchiveFile, routeNumber } from '../../playback/playbackOptions';
import { startingAt } from '../../playback/playerSource';
import type { SubtitleChoice } from '../../playback/subtitles';
import { isFreeAccess, useAccessPolicy, useCurrentSubscription } from '../../shell/accountQueries';
import { useAuthStore } from '../../shell/authStore';
import { useNavigationActions, useNavigatorState, useReopenedScreen, useRouteParams } from '../../shell/navigator';
import { hasPreviousScreen } from '../../shell/navigatorState';
import { WATCH_TEXTS } from './texts';
import { WatchPlayer } from './WatchPlayer';
import { SignInPrompt, SubscriptionPrompt, WatchErrorView, WatchLoadingView } from './WatchPrompts';
import { PROGRESS_SAVE_INTERVAL_MS, progressEntry, resumePosition, watchView, type ProgressRecord } from './watchRules';

const DEFAULT_SUBTITLE: SubtitleChoice = { kind: 'default' };

// Back to where the user came from; a screen opened on its own goes to its title page instead.
function useLeave(slug: string): () => void {
  const { back, replace } = useNavigationActions();
  const previous = hasPreviousScreen(useNavigatorState());
  return useCallback(() => (previous ? back() : replace('title', { slug })), [previous, back, replace, slug]);
}

// A read counts as failed only while it has nothing to show: a poll that fails later keeps the
// value read before, and playback goes on.
function failedWithoutData(query: { isError: boolean; data?: unknown }): boolean {
  return query.isError && query.data === undefined;
}

// Where the media starts: a screen the document opened at (a reload, or the host reloading a page
// that crashed or hung) goes on from the saved progress of the same episode, until the user picks
// another file; a screen opened from another one starts at the beginning. Undefined while the saved
// progress is read.
function useResumePosition(slug: string, season: number, episode: number): [number | null | undefined, () => void] {
  const reopened = useReopenedScreen();
  const [position, setPosition] = useState<number | null | undefined>(reopened ? undefined : null);
  useEffect(() => {
    if (position !== undefined) return undefined;
    let live = true;
    void getLocalProgress().then((entries) => {
      if (live) setPosition(resumePosition(entries, slug, season, episode));
    });
    return () => {
      live = false;
    };
  }, [position, slug, season, episode]);
  const forget = useCallback(() => setPosition(null), []);
  return [position, forget];
}

export default function WatchScreen() {
  const params = useRouteParams();
  const slug = params.slug ?? '';
  const season = routeNumber(params.season);
  const episode = routeNumber(params.episode);
  const leave = useLeave(slug);

  const user = useAuthStore((state) => state.user);
  const accountReady = useAuthStore((state) => state.ready);
  const title = useQuery({ queryKey: catalogKeys.title(slug), queryFn: () => getTitle(slug) });
  const token = useQuery({ queryKey: tokenKeys.accessToken(), queryFn: () => tokenStore.get() });
  const policy = useAccessPolicy();
  const hasToken = typeof token.data === 'string' && token.data !== '';
  const freeAccess = isFreeAccess(policy);
  const needsSubscription = hasToken && !freeAccess && !bypassesSubscription(user?.role);
  const subscription = useCurrentSubscription(needsSubscription);
  const mayPlay = canPlayCatalog(hasToken, freeAccess, user?.role, subscription.data?.isActive === true);

  const options = useMemo(() => buildPlaybackOptions(title.data, season, episode), [title.data, season, episode]);
  const [selected, setSelected] = useState(0);
  const [subtitleChoice, setSubtitleChoice] = useState<SubtitleChoice>(DEFAULT_SUBTITLE);
  const [resumeAt, forgetResume] = useResumePosition(slug, season, episode);
  const startAt = resumeAt ?? null;
  const option = options[selected];
  const userId = user?.id === undefined || user.id === null ? undefined : String(user.id);
  const externalWanted = option !== undefined && isArchiveFile(option.file) && mayPlay;
  const external = useQuery({
    queryKey: playbackKeys.externalUrl(userId, option?.file.id ?? ''),
    queryFn: () => getExternalPlaybackUrl(option?.file.id ?? ''),
    enabled: externalWanted,
    staleTime: EXTERNAL_URL_FRESH_MS,
  });

  // Written by the player's notifications, read when leaving; kept out of state so that a time
  // update four times a second redraws nothing.
  const progress = useRef<ProgressRecord>({ position: 0, duration: 0 });
  const titleName = useRef<string | undefined>(undefined);
  const fileId = option?.file.id;
  useEffect(() => {
    titleName.current = title.data?.title;
  }, [title.data]);
  useEffect(() => {
    progress.current = { position: startAt ?? 0, duration: 0 };
  }, [slug, fileId, startAt]);
  useEffect(() => {
    lockPlaybackOrientation();
    // A failed write is not reported; the next one writes again.
    const save = () =>
      saveLocalProgress(progressEntry(slug, titleName.current, progress.current, season, episode, new Date())).catch(
        () => undefined,
      );
    // Saved while it moves too, not only on leaving: a page that crashes or hangs never leaves.
    let savedPosition = progress.current.position;
    const timer = setInterval(() => {
      if (progress.current.position === savedPosition) return;
      savedPosition = progress.current.position;
      void save();
    }, PROGRESS_SAVE_INTERVAL_MS);
    return () => {
      clearInterval(timer);
      void save();
      restoreAppOrientation();
    };
  }, [slug, season, episode]);

  const recordPosition = useCallback((position: number) => {
    progress.current.position = position;
  }, []);
  const recordDuration = useCallback((duration: number) => {
    progress.current.duration = duration;
  }, []);
  const choose = useCallback(
    (index: number) => {
      if (index !== selected) forgetResume();
      setSelected(index);
      setSubtitleChoice(DEFAULT_SUBTITLE);
    },
    [selected, forgetResume],
  );

  const view = watchView({
    titleLoading: title.isPending,
    titleFailed: title.isError,
    accountReady,
    policyLoading: policy.isPending,
    policyFailed: failedWithoutData(policy),
    tokenLoading: token.isPending,
    hasToken,
    needsSubscription,
    subscriptionLoading: subscription.isPending,
    subscriptionFailed: failedWithoutData(subscription),
    mayPlay,
    externalLoading: externalWanted && external.isPending,
    externalFailed: externalWanted && external.isError,
    hasOptions: options.length > 0,
    resumeLoading: resumeAt === undefined,
  });

  switch (view) {
    case 'loading':
      return <WatchLoadingView onLeave={leave} />;
    case 'title-failed':
      return (
        <WatchErrorView message={title.error?.message ?? ''} onRetry={() => void title.refetch()} onLeave={leave} />
      );
    case 'policy-failed':
      return (
        <WatchErrorView message={policy.error?.message ?? ''} onRetry={() => void policy.refetch()} onLeave={leave} />
      );
    case 'sign-in':
      return <SignInPrompt onLeave={leave} />;
    case 'subscription-failed':
      return (
        <WatchErrorView
          message={subscription.error?.message ?? ''}
          onRetry={() => void subscription.refetch()}
          onLeave={leave}
        />
      );
    case 'subscribe':
      return <SubscriptionPrompt onLeave={leave} />;
    case 'external-failed':
      return (
        <WatchErrorView
          message={external.error?.message ?? ''}
          onRetry={() => void external.refetch()}
          onLeave={leave}
        />
      );
    case 'no-source':
      return <WatchErrorView message={WATCH_TEXTS.noSource} onLeave={leave} />;
    case 'player':
      return (
        <WatchPlayer
          slug={slug}
          title={title.data}
          season={season}
          episode={episode}
          options={options}
          selected={selected}
          source={startingAt(candidateSource(option, mayPlay, token.data ?? null, external.data?.url), startAt)}
          positionRecord={progress}
          mayPlay={mayPlay}
          subtitleChoice={subtitleChoice}
          onChoose={choose}
          onSubtitleChoice={setSubtitleChoice}
          onPosition={recordPosition}
          onDuration={recordDuration}
          onLeave={leave}
        />
      );
  }
}
