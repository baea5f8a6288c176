import { readPagination, type Pagination } from './catalog';
import { withinPageSize } from './pageSize';
import { encodedSegment } from './pathSegments';
import { isNumber, isRecord } from './recordChecks';
import { apiRequest } from './transport';

export const COMMENT_TEXTS = {
  invalidList: 'فهرست نظرات دریافت‌شده معتبر نیست.',
  invalidComment: 'اطلاعات نظر دریافت‌شده معتبر نیست.',
  submitted: 'نظر شما ثبت شد و پس از تأیید نمایش داده می‌شود.',
} as const;

// The request names no page size: the service pages comments by 20.
export const COMMENT_PAGE_SIZE = 20;

export type CommentStatus = 'pending' | 'approved' | 'rejected';

export interface CommentAuthor {
  id: string | null;
  name: string;
}

export interface Comment {
  id: string;
  body: string;
  isSpoiler: boolean;
  isAnonymous: boolean;
  status: CommentStatus;
  author: CommentAuthor;
  parentId: string | null;
  repliesCount: number;
  createdAt: string;
  moderatedAt: string | null;
}

export interface CommentPage {
  items: Comment[];
  pagination: Pagination;
}

export interface CommentInput {
  body: string;
  isSpoiler: boolean;
  isAnonymous: boolean;
  parentId?: string;
}

function isStatus(value: unknown): value is CommentStatus {
  return value === 'pending' || value === 'approved' || value === 'rejected';
}

function isTextOrNull(value: unknown): value is string | null {
  return value === null || typeof value === 'string';
}

// Strict: a member that is missing counts as wrong even where null would be allowed.
export function readComment(raw: unknown): Comment {
  if (
    !isRecord(raw) ||
    typeof raw.id !== 'string' ||
    typeof raw.body !== 'string' ||
    typeof raw.is_spoiler !== 'boolean' ||
    typeof raw.is_anonymous !== 'boolean' ||
    !isStatus(raw.status) ||
    !isRecord(raw.author) ||
    !('id' in raw.author) ||
    !isTextOrNull(raw.author.id) ||
    typeof raw.author.name !== 'string' ||
    !('parent_id' in raw) ||
    !isTextOrNull(raw.parent_id) ||
    !isNumber(raw.replies_count) ||
    typeof raw.created_at !== 'string' ||
    !('moderated_at' in raw) ||
    !isTextOrNull(raw.moderated_at)
  ) {
    throw new Error(COMMENT_TEXTS.invalidComment);
  }
  return {
    id: raw.id,
    body: raw.body,
    isSpoiler: raw.is_spoiler,
    isAnonymous: raw.is_anonymous,
    status: raw.status,
    author: { id: raw.author.id, name: raw.author.name },
    parentId: raw.parent_id,
    repliesCount: raw.replies_count,
    createdAt: raw.created_at,
    moderatedAt: raw.moderated_at,
  };
}

export function readCommentPage(data: unknown, meta: unknown): CommentPage {
  if (!Array.isArray(data) || !isRecord(meta) || !isRecord(meta.pagination)) {
    throw new Error(COMMENT_TEXTS.invalidList);
  }
  return { items: withinPageSize(data, COMMENT_PAGE_SIZE).map(readComment), pagination: readPagination(meta) };
}

// Members in the service's order; a top-level comment carries no parent_id member at all.
export function commentRequestBody(input: CommentInput): string {
  return JSON.stringify({
    body: input.body.trim(),
    is_spoiler: input.isSpoiler,
    is_anonymous: input.isAnonymous,
    ...(input.parentId !== undefined ? { parent_id: input.parentId } : {}),
  });
}

// An empty message is the service's own choice and is shown as it is; only a missing one (or one
// that is not text) falls back to the standard sentence.
export function confirmationOf(message: unknown): string {
  return typeof message === 'string' ? message : COMMENT_TEXTS.submitted;
}

export async function getComments(slug: string, page = 1, parentId?: string): Promise<CommentPage> {
  const query = new URLSearchParams({ page: String(page) });
  if (parentId !== undefined) query.append('parent_id', parentId);
  const envelope = await apiRequest(`movies/${encodedSegment(slug)}/comments?${query.toString()}`);
  return readCommentPage(envelope.data, envelope.meta);
}

// Resolves with the confirmation to show; the accepted comment itself is checked and dropped,
// since it stays pending until a moderator approves it.
export async function submitComment(slug: string, input: CommentInput): Promise<string> {
  const envelope = await apiRequest(`movies/${encodedSegment(slug)}/comments`, {
    method: 'POST',
    body: commentRequestBody(input),
    authenticated: true,
  });
  readComment(envelope.data);
  return confirmationOf(envelope.message);
}

export const commentKeys = {
  title: (slug: string) => ['comments', slug] as const,
  page: (slug: string, page: number) => ['comments', slug, 'root', page] as const,
  replies: (slug: string, commentId: string) => ['comments', slug, 'replies', commentId] as const,
};
